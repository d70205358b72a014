// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/mailbox_judgement.h"
#include "imap/imap_session.h"
#include "mail/connection_breaker.h"
#include "mail/mail_account.h"
#include "signin/oauth_error.h"
#include "signin/sign_in_flow.h"
#include "signin/tokens.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quellix::mail {

// What one pass over an account fetched: the messages above where the account's progress
// left off (all of them when the mailbox's UIDVALIDITY is no longer the one in the progress),
// highest UID first, their titles and senders in the form the rules judge.
struct FetchedMessages {
    std::uint64_t passId = 0;
    std::uint32_t uidValidity = 0;
    std::vector<checking::MailboxMessage> messages;
    // What was wrong in the server's answers (imap::ImapSession::answerTrouble()); empty when
    // nothing.
    std::string answerTrouble;
};

// What the last step of a pass did: how many spam messages went to the Trash, and why any
// judged spam stayed in the mailbox (empty when none did).
struct MovedSpam {
    std::uint64_t passId = 0;
    std::size_t movedCount = 0;
    std::string whyKept;
};

// Why a pass over an account stopped. `fingerprint` is set for an untrusted certificate.
struct PassFailure {
    std::uint64_t passId = 0;
    imap::ImapFailure failure = imap::ImapFailure::Connect;
    std::string message;
    std::string fingerprint;
};

// Tokens a renewal or a sign-in gave, for the window to keep before any session uses them.
struct GivenTokens {
    std::uint64_t requestId = 0;
    signin::Tokens tokens;
};

// Why a renewal or a sign-in gave no tokens.
struct TokenFailure {
    std::uint64_t requestId = 0;
    signin::OAuthError::Kind kind = signin::OAuthError::Kind::Unreachable;
    std::string message;
};

// The network side of one mail account, on a thread of its own, so that no wait for the
// server holds up the window. It keeps one logged-in session between passes, and makes a
// new one when the last broke. A pass is two steps, each started from the window's thread by
// a queued call: fetch() reads the headers and hands them over (fetched()); the window judges
// them, and finish() moves the spam among them to the Trash (finished()). Between passes,
// while watch(true) holds, it waits in IDLE where the server has it and reports new mail
// (mailboxChanged()). For an account that signs in with OAuth 2.0, it also renews the tokens
// (renew()) and runs the sign-in (signIn()), whose tokens the window keeps before the next
// fetch uses them.
class AccountWorker : public QObject {
    Q_OBJECT

public:
    // Made on the window's thread, before it is moved to its own; `breaker` breaks off its
    // network calls from the window's thread.
    explicit AccountWorker(std::shared_ptr<ConnectionBreaker> breaker);
    ~AccountWorker() override;

    // The pass's first step: connects with `options` when no session stands (or a session
    // stands for other options), and fetches the messages above `since.lastJudgedUid`, or
    // every message when the mailbox's UIDVALIDITY is not `since.uidValidity`.
    void fetch(std::uint64_t passId, const imap::SessionOptions& options, const AccountProgress& since);
    // The pass's last step: moves to the Trash those of `spamUids` that the server still shows
    // as they were fetched (imap::ImapSession::moveToTrash()), however long the window took to
    // judge them, then waits in IDLE again if the loop wants it. When any spam stayed, the
    // session is dropped: the next pass selects the mailbox anew.
    void finish(std::uint64_t passId, const std::vector<std::uint32_t>& spamUids);
    // Whether to wait in IDLE between passes.
    void watch(bool on);
    // "Test" of the accounts dialog: connects afresh with `options`, tells what the server and
    // the mailbox are (described(), ImapSession::describe()'s facts) and logs out; a failure
    // of the session comes as failed(), with `testId` as its pass, any other error (a fault
    // of the program's own, not of the server or the connection) as testFaulted().
    void describe(std::uint64_t testId, const imap::SessionOptions& options);
    // New tokens for `refreshToken` from the provider's token endpoint: tokensGiven() or
    // tokensRefused(), with `requestId`.
    void renew(std::uint64_t requestId, const signin::OAuthSettings& settings, const text::SecretText& refreshToken);
    // The user's sign-in in the desktop's browser (signin::signIn()): the authorization
    // address comes as signInAddress(), then tokensGiven() or tokensRefused(), with
    // `requestId`. Blocks this thread until the redirect came, the wait ended or `cancel`.
    void signIn(std::uint64_t requestId, const signin::SignInRequest& request,
                const std::shared_ptr<const signin::SignInCancel>& cancel);

signals:
    void fetched(const quellix::mail::FetchedMessages& result);
    void described(std::uint64_t testId, const quellix::imap::MailboxDescription& description);
    void testFaulted(std::uint64_t testId, const std::string& fault);
    void finished(const quellix::mail::MovedSpam& result);
    void failed(const quellix::mail::PassFailure& failure);
    // IDLE told of a change of the mailbox (or the connection broke while waiting): a pass
    // will see what it is.
    void mailboxChanged();
    void signInAddress(std::uint64_t requestId, const std::string& address);
    void tokensGiven(const quellix::mail::GivenTokens& given);
    void tokensRefused(const quellix::mail::TokenFailure& failure);

private:
    std::vector<checking::MailboxMessage> fetchSince(const AccountProgress& since, std::uint32_t& uidValidity);
    void connectSession(const imap::SessionOptions& options);
    // The session, for the step about to talk with the server (the fetch, the moves, the
    // start or end of an IDLE, a test): each such call goes through here, which gives the step
    // its deadline, kStepLimit from now.
    imap::ImapSession& sessionForStep();
    void dropSession();
    void startIdle();
    // Ends IDLE; true when the server told of a change meanwhile or the session broke.
    bool stopIdle();
    // The server said something while in IDLE (or before, see ImapSession::changeWaiting()), or
    // the IDLE is due for renewal.
    void onIdleActivity();
    void reportFailure(std::uint64_t passId, const imap::ImapError& error);

    std::unique_ptr<imap::ImapSession> session_;
    // The headers of the pass's fetch, as they were judged, for finish() to check again.
    std::vector<imap::FetchedHeader> fetched_;
    imap::SessionOptions sessionOptions_;
    bool watching_ = false;
    bool idling_ = false;
    std::unique_ptr<QSocketNotifier> idleNotifier_;
    QTimer idleRenewal_;
    std::shared_ptr<ConnectionBreaker> breaker_;
};

} // namespace quellix::mail
