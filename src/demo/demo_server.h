// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/mailbox.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace quellix::demo {

// The demo site on 127.0.0.1, served from a thread of its own: the caller's thread may block
// or run its own event loop (a browser, a test) and the site still answers. Connections are
// served side by side, each closed after one answer; a request has to arrive whole within
// the read bound and the size bounds of RequestReader, or it is answered with an error and
// the connection is closed.
//
// The mailbox may be read and replaced from any thread while the site runs; each request
// sees it whole. Needs a QCoreApplication (or QApplication) for the server's thread.
class DemoServer {
public:
    explicit DemoServer(Mailbox mailbox = Mailbox::seeded());
    ~DemoServer(); // stops serving and closes every connection
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port). False, with errorString(), when the port
    // cannot be had or the server already listens.
    bool listen(quint16 port);
    QString errorString() const;

    quint16 port() const;     // 0 until listening
    QUrl address() const;     // "http://127.0.0.1:PORT/"
    QUrl inboxUrl() const;    // address() + "inbox"
    QUrl contactsUrl() const; // address() + "addressbook"

    Mailbox mailbox() const; // a copy of what the mailbox holds now
    void setMailbox(Mailbox mailbox);

    // How long a connection may take to deliver its request (10 s unless set); applies to
    // connections accepted afterwards.
    void setReadBound(std::chrono::milliseconds bound);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quellix::demo
