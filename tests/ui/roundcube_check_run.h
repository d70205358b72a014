// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real main window checking a real Roundcube in front of a real Dovecot: the window knows
// the shipped layouts, the user signs in through the webmail's own form, and what the check
// did is read back from the mail server.
#include "browser/browser_host.h"
#include "mailpage/layout_file.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/roundcube_page_text.h"
#include "support/roundcube_server.h"
#include "support/window_controls.h"
#include "text/ascii_case.h"
#include "ui/demo_check_run.h"
#include "ui/object_names.h"

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix::test {

// A message as it is sent, and as the inbox page shows it.
struct WebmailMail {
    std::string from;         // the From header
    std::string subject;      // the Subject header, unique among a test's messages
    std::string shownSender;  // the sender's name on the page
    std::string shownSubject; // the subject on the page
};

// The title and the sender of `mail` as the check judges them.
inline std::string judgedTitle(const WebmailMail& mail)
{
    return text::lowerAscii(pageTextForm(mail.shownSubject));
}
inline std::string judgedSender(const WebmailMail& mail)
{
    return pageTextForm(mail.shownSender);
}

// The raw text of `mail`, the `number`th message of its test.
inline std::string rawMail(const WebmailMail& mail, int number)
{
    return "From: " + mail.from + "\r\nTo: tester@example.org\r\nSubject: " + mail.subject +
           "\r\nDate: Mon, 14 Dec 2026 09:" + (number < 10 ? "0" : "") + std::to_string(number % 60) +
           ":00 +0000\r\nMessage-ID: <" + std::to_string(number) +
           "@example.org>\r\n"
           "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello.\r\n";
}

class RoundcubeCheckRun {
public:
    // Why the test cannot run here, or empty when it can.
    static std::string unavailable()
    {
        if (std::string why = RoundcubeServer::unavailable(); !why.empty())
            return why;
        return DovecotServer::unavailable();
    }

    // A webmail in `skin`, the window's rule files holding `rules`. The webmail never looks
    // for new mail by itself: only a press of its check-mail control brings new rows.
    RoundcubeCheckRun(const std::string& skin, RuleLists rules, int millisecondsPerMinute)
        : webmail_(mail_.port(), RoundcubeOptions{.skin = skin, .refreshIntervalSeconds = 0}),
          run_(std::move(rules), shippedLayouts(), millisecondsPerMinute)
    {
    }

    DemoCheckRun& run() { return run_; }
    ui::MainWindow& window() { return run_.window(); }
    const DovecotServer& mail() const { return mail_; }
    const RoundcubeServer& webmail() const { return webmail_; }

    // Puts `mails` into the inbox before anyone has signed in, oldest first.
    void addToInbox(const std::vector<WebmailMail>& mails)
    {
        for (const WebmailMail& mail : mails)
            mail_.addMessage("INBOX", rawMail(mail, numbered_++));
    }
    // Delivers `mail` to the inbox as mail arrives while the user is signed in.
    void deliver(const WebmailMail& mail) { mail_.deliverMessage("INBOX", rawMail(mail, numbered_++)); }

    // Shows the window, opens the webmail and signs in through its login form as a user types
    // and presses the button; then waits until the inbox lists `rows` messages.
    ::testing::AssertionResult signIn(std::size_t rows)
    {
        if (const ::testing::AssertionResult shown = run_.showWindow(); !shown)
            return shown;
        if (!run_.pages().navigate(webmail_.address(), std::chrono::seconds(30)))
            return ::testing::AssertionFailure() << "the login page did not load\n" << webmail_.log();
        evaluate(QStringLiteral("document.getElementById('rcmloginuser').value = '%1';"
                                "document.getElementById('rcmloginpwd').value = '%2';"
                                "document.getElementById('rcmloginsubmit').click();")
                     .arg(QString::fromStdString(mail_.options().user),
                          QString::fromStdString(mail_.options().password)));
        const auto listed = [&] {
            const browser::LayoutPageRead shown = read();
            return shown.state == browser::LayoutPageRead::State::Inbox && !shown.listBusy && shown.rows.size() == rows;
        };
        // On a heavily loaded machine the webmail's first fetch of the list was once lost: its
        // error notice came and went and no row ever showed. The inbox is then opened once
        // more, as a user reloads it.
        if (!runUntil(listed, std::chrono::seconds(20)) && read().state == browser::LayoutPageRead::State::Inbox)
            run_.pages().navigate(webmail_.address(), std::chrono::seconds(30));
        if (!runUntil(listed, std::chrono::seconds(60)))
            return ::testing::AssertionFailure()
                   << "the inbox did not list " << rows << " messages; read " << read().rows.size() << " at "
                   << read().url.value_or("no page") << "\n"
                   << window().browser().documentText() << "\n"
                   << webmail_.log();
        return ::testing::AssertionSuccess();
    }

    // The page as the window's check reads it.
    browser::LayoutPageRead read() { return window().browser().readThroughLayouts(window().siteLayouts()); }

    // Runs `script` in the page's own world, where the webmail's scripts and a user's clicks
    // act, and gives its value.
    QVariant evaluate(const QString& script)
    {
        QVariant value;
        bool done = false;
        window().browser().page()->runJavaScript(script, [&](const QVariant& result) {
            value = result;
            done = true;
        });
        if (!runUntil([&] { return done; }, std::chrono::seconds(20)))
            throw std::runtime_error("the page did not answer " + script.toStdString());
        return value;
    }

    // "Run".
    void pressRun() { toolButton(window(), ui::object_names::kRunButton).click(); }

    // What the status bar says of the last check of the page.
    QString checkResult() { return controlNamed<QLabel>(window(), QStringLiteral("CheckResultPanel")).text(); }

    // The subjects of `mailbox`'s messages, sorted; a mailbox that does not exist holds none.
    std::vector<std::string> subjectsIn(const std::string& mailbox) const
    {
        std::vector<std::string> subjects;
        if (mailbox != "INBOX" && !mail_.hasMailbox(mailbox))
            return subjects;
        for (const auto& [uid, subject] : mail_.uidsAndSubjects(mailbox))
            subjects.push_back(subject);
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

private:
    // The layouts the program ships, read as the program reads them.
    static std::vector<mailpage::SiteLayout> shippedLayouts()
    {
        const std::vector<std::string> folders = {QUELLIX_SHIPPED_LAYOUTS};
        mailpage::LayoutCatalog catalog = mailpage::loadLayoutFolders(folders);
        if (!catalog.problems.empty() || catalog.layouts.empty())
            throw std::runtime_error("the shipped layouts do not load");
        return std::move(catalog.layouts);
    }

    DovecotServer mail_;
    RoundcubeServer webmail_;
    DemoCheckRun run_;
    int numbered_ = 0;
};

} // namespace quellix::test
