// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_worker.h"

#include "imap/header_text.h"
#include "signin/token_requests.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace quellix::mail {
namespace {

// Servers end an IDLE after 30 minutes; a new one before that keeps the wait going.
constexpr std::chrono::minutes kIdleRenewal{25};

// How long one step of a pass (the fetch, the moves, the start or end of an IDLE) may talk
// with the server in all, whatever the server does to keep each command within its timeout:
// far more than the largest mailbox takes.
constexpr std::chrono::minutes kStepLimit{10};

bool sameSession(const imap::SessionOptions& a, const imap::SessionOptions& b)
{
    return a.address == b.address && a.authentication == b.authentication && a.password == b.password &&
           a.accessToken == b.accessToken && a.acceptedFingerprint == b.acceptedFingerprint && a.timeout == b.timeout;
}

} // namespace

AccountWorker::AccountWorker(std::shared_ptr<ConnectionBreaker> breaker) : breaker_(std::move(breaker))
{
    idleRenewal_.setParent(this); // moves to the worker's thread with it
    idleRenewal_.setSingleShot(true);
    idleRenewal_.setInterval(kIdleRenewal);
    // A renewal ends the IDLE as new mail would; the server then says whether any came.
    connect(&idleRenewal_, &QTimer::timeout, this, &AccountWorker::onIdleActivity);
}

AccountWorker::~AccountWorker()
{
    dropSession();
}

void AccountWorker::connectSession(const imap::SessionOptions& options)
{
    dropSession();
    sessionOptions_ = options;
    // From the TCP connection on, the exit can break off any call of this session, the TLS
    // handshake and the login included; the caller is told the socket too. (sameSession() does
    // not look at it.)
    sessionOptions_.socketOpened = [breaker = breaker_, told = options.socketOpened](int socket) {
        breaker->setSocket(socket);
        if (told)
            told(socket);
    };
    try {
        session_ = std::make_unique<imap::ImapSession>(sessionOptions_);
    } catch (const imap::ImapError&) {
        // The failed session closed its socket, whose number another file may take next.
        breaker_->setSocket(-1);
        throw;
    }
}

void AccountWorker::dropSession()
{
    idleNotifier_.reset();
    idleRenewal_.stop();
    idling_ = false;
    // Before the session closes its socket, whose number another file may take next.
    breaker_->setSocket(-1);
    session_.reset();
}

std::vector<checking::MailboxMessage> AccountWorker::fetchSince(const AccountProgress& since,
                                                                std::uint32_t& uidValidity)
{
    uidValidity = session_->mailbox().uidValidity;
    // The UIDs of another UIDVALIDITY name other messages: all of them are new to the loop.
    const std::uint32_t aboveUid = uidValidity == since.uidValidity ? since.lastJudgedUid : 0;
    fetched_ = sessionForStep().fetchHeaders(aboveUid);
    std::vector<checking::MailboxMessage> messages;
    messages.reserve(fetched_.size());
    for (const imap::FetchedHeader& header : fetched_)
        messages.push_back({header.uid, imap::titleFromSubject(header.subject), imap::senderFromFrom(header.from),
                            imap::senderAddressFromFrom(header.from)});
    return messages;
}

void AccountWorker::fetch(std::uint64_t passId, const imap::SessionOptions& options, const AccountProgress& since)
{
    if (breaker_->brokenOff())
        return;
    if (idling_)
        stopIdle();
    const bool kept = session_ && sameSession(sessionOptions_, options);
    try {
        FetchedMessages result{passId, 0, {}, {}};
        if (!kept)
            connectSession(options);
        try {
            result.messages = fetchSince(since, result.uidValidity);
        } catch (const imap::ImapError& error) {
            // A session kept from an earlier pass may have been closed by the server while
            // it waited: one new connection, and the pass goes on.
            if (!kept || error.failure() != imap::ImapFailure::Lost)
                throw;
            connectSession(options);
            result.messages = fetchSince(since, result.uidValidity);
        }
        result.answerTrouble = session_->answerTrouble();
        emit fetched(result);
    } catch (const imap::ImapError& error) {
        reportFailure(passId, error);
    }
}

void AccountWorker::finish(std::uint64_t passId, const std::vector<std::uint32_t>& spamUids)
{
    std::vector<std::uint32_t> wanted = spamUids;
    std::sort(wanted.begin(), wanted.end());
    std::vector<imap::FetchedHeader> spam;
    spam.reserve(wanted.size());
    for (imap::FetchedHeader& header : fetched_)
        if (std::binary_search(wanted.begin(), wanted.end(), header.uid))
            spam.push_back(std::move(header));
    fetched_.clear();
    // IDLE may have begun while the window judged; the move needs the session back.
    if (idling_)
        stopIdle();
    if (!session_) {
        // The session broke while the window judged: nothing moved.
        emit failed({passId, imap::ImapFailure::Lost, "The connection to the server was closed.", {}});
        return;
    }
    try {
        MovedSpam result{passId, 0, {}};
        if (!spam.empty()) {
            const imap::TrashMove moved = sessionForStep().moveToTrash(spam);
            result.movedCount = moved.moved.size();
            result.whyKept = moved.whyKept;
        }
        // The mailbox the session selected may no longer be the one of that name.
        if (!result.whyKept.empty())
            dropSession();
        emit finished(result);
        startIdle();
    } catch (const imap::ImapError& error) {
        reportFailure(passId, error);
    }
}

void AccountWorker::describe(std::uint64_t testId, const imap::SessionOptions& options)
{
    if (breaker_->brokenOff())
        return;
    try {
        connectSession(options);
        const imap::MailboxDescription description = sessionForStep().describe();
        // A test leaves no session behind: the next pass connects with what was stored.
        dropSession();
        emit described(testId, description);
    } catch (const imap::ImapError& error) {
        reportFailure(testId, error);
    } catch (const std::exception& error) {
        // Neither the server nor the connection failed: the window must not say so.
        dropSession();
        emit testFaulted(testId, error.what());
    }
}

void AccountWorker::renew(std::uint64_t requestId, const signin::OAuthSettings& settings,
                          const text::SecretText& refreshToken)
{
    if (breaker_->brokenOff())
        return;
    // The session waits in IDLE meanwhile: the renewal does not need it.
    try {
        emit tokensGiven({requestId, signin::refreshTokens(settings, refreshToken)});
    } catch (const signin::OAuthError& error) {
        emit tokensRefused({requestId, error.kind(), error.what()});
    }
}

void AccountWorker::signIn(std::uint64_t requestId, const signin::SignInRequest& request,
                           const std::shared_ptr<const signin::SignInCancel>& cancel)
{
    if (breaker_->brokenOff())
        return;
    try {
        signin::Tokens tokens = signin::signIn(
            request, [this, requestId](const std::string& address) { emit signInAddress(requestId, address); },
            *cancel);
        emit tokensGiven({requestId, std::move(tokens)});
    } catch (const signin::OAuthError& error) {
        emit tokensRefused({requestId, error.kind(), error.what()});
    }
}

imap::ImapSession& AccountWorker::sessionForStep()
{
    session_->setDeadline(std::chrono::steady_clock::now() + kStepLimit);
    return *session_;
}

void AccountWorker::reportFailure(std::uint64_t passId, const imap::ImapError& error)
{
    // Whatever failed, the next pass starts on a new connection.
    dropSession();
    PassFailure failure{passId, error.failure(), error.what(), {}};
    if (const auto* untrusted = dynamic_cast<const imap::UntrustedCertificate*>(&error))
        failure.fingerprint = untrusted->fingerprint();
    emit failed(failure);
}

void AccountWorker::watch(bool on)
{
    watching_ = on;
    if (on)
        startIdle();
    else if (idling_)
        stopIdle();
}

void AccountWorker::startIdle()
{
    if (!watching_ || idling_ || !session_ || !session_->hasIdle())
        return;
    try {
        sessionForStep().startIdle();
    } catch (const imap::ImapError&) {
        // The next pass, from the loop's timer, makes a new connection.
        dropSession();
        return;
    }
    idling_ = true;
    const int socket = session_->idleSocket();
    idleNotifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(idleNotifier_.get(), &QSocketNotifier::activated, this, &AccountWorker::onIdleActivity);
    idleRenewal_.start();
    // Mail that came between the pass's fetch and this IDLE may have been told of already,
    // and the socket says nothing more of it. Queued, so that a server that always has
    // something to say is answered from the event loop, never from deeper in the stack.
    if (session_->changeWaiting())
        QMetaObject::invokeMethod(this, &AccountWorker::onIdleActivity, Qt::QueuedConnection);
}

bool AccountWorker::stopIdle()
{
    idleNotifier_.reset();
    idleRenewal_.stop();
    idling_ = false;
    try {
        return sessionForStep().stopIdle();
    } catch (const imap::ImapError&) {
        dropSession();
        return true;
    }
}

void AccountWorker::onIdleActivity()
{
    if (!idling_)
        return;
    if (stopIdle()) {
        // The pass that follows waits in IDLE again once it is done.
        emit mailboxChanged();
        return;
    }
    startIdle();
}

} // namespace quellix::mail
