// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace quellix::app {

// SIGTERM, with which a desktop session ends its programs, and SIGHUP, when the terminal or
// the session goes away, reach the program as an event of its loop instead of ending it on
// the spot: the handler only writes a byte to a socket pair that the loop watches. While the
// object lives, the two signals no longer end the process by themselves.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    // One of the two signals came (once for several that came together).
    void received();

private:
    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace quellix::app
