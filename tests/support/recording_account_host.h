// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/test_clock.h"
#include "mail/account_check_host.h"
#include "mail/account_questions.h"
#include "platform/settings_store.h"
#include "rules/rule_lists.h"
#include "support/temp_folder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quellix::test {

// A host for the account checks without a window, which keeps what it is handed, with a
// user who answers nothing: its settings (where the accounts are) and the program folder
// (where the log goes) are in `folder`, its rules spot "pills" and befriend Ann Lee.
class RecordingAccountHost final : public mail::AccountCheckHost, public mail::AccountQuestions {
public:
    struct Told {
        mail::AccountTrouble trouble;
        bool tellNow = false;
    };

    explicit RecordingAccountHost(const TempFolder& folder)
        : programFolder_(folder.path() + "/"), settings_(folder.file("settings.reg"))
    {
    }

    SettingsStore& settings() override { return settings_; }
    const RuleLists& currentRuleLists() const override { return lists_; }
    const std::string& programFolder() const override { return programFolder_; }
    const checking::Clock& clock() const override { return clockFunction_; }
    void deliver(std::function<void()> work) override { work(); }
    void appendUnknown(const std::vector<checking::UnknownMessage>& unknown) override
    {
        for (const checking::UnknownMessage& message : unknown) {
            unknownSenders.push_back(message.sender);
            unknownAddresses.push_back(message.senderAddress);
        }
    }
    void showDayCounts() override { ++dayCountsShown; }
    void reportProblem(const std::string& report) override { problems.push_back(report); }
    void accountFailing(const mail::MailAccount&, const mail::AccountTrouble& trouble, bool tellNow) override
    {
        failing.push_back({trouble, tellNow});
    }
    void accountWorking(const mail::MailAccount&, bool tellNow) override { working.push_back(tellNow); }
    void accountGone(const std::string&) override {}

    std::optional<text::SecretText> password(const mail::MailAccount&) override { return std::nullopt; }
    bool acceptCertificate(const mail::MailAccount&, const imap::UntrustedCertificate&) override { return false; }
    bool signInNow(const mail::MailAccount&) override
    {
        ++signInsOffered;
        return false;
    }
    void openSignInAddress(const mail::MailAccount&, const std::string& address) override
    {
        signInAddresses.push_back(address);
        if (onSignInAddress)
            onSignInAddress(address);
    }

    ManualClock time{localTime(2026, 12, 15, 9, 30)};
    std::vector<std::string> unknownSenders;
    std::vector<std::string> unknownAddresses;
    // The rules the checks judge by; a test may change them before a check.
    RuleLists& ruleLists() { return lists_; }
    int dayCountsShown = 0;
    std::vector<std::string> problems;
    std::vector<Told> failing;
    std::vector<bool> working;
    int signInsOffered = 0;
    // Where the user's browser was sent to sign in.
    std::vector<std::string> signInAddresses;
    // Plays the user's browser for the sign-in's address; none: the browser never comes back.
    std::function<void(const std::string&)> onSignInAddress;

private:
    std::string programFolder_;
    SettingsStore settings_;
    RuleLists lists_{{{"pills", false}}, {}, {{"Ann Lee", true}}, {}};
    checking::Clock clockFunction_ = time.clock();
};

} // namespace quellix::test
