// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "text/secret_text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellix::imap {

// What stopped a session; the message of an ImapError says it for the user.
enum class ImapFailure {
    Connect,     // the server could not be reached
    Tls,         // TLS or STARTTLS could not be set up
    Certificate, // the server's certificate is not trusted (see UntrustedCertificate)
    Login,       // the server refused the user and password, or the access token
    Mailbox,     // the mailbox or the Trash could not be selected, listed or created
    Lost,        // the connection broke or timed out during a command
    Protocol,    // the server answered a command with NO or BAD
};

class ImapError : public std::runtime_error {
public:
    ImapError(ImapFailure failure, const std::string& message);
    ImapFailure failure() const noexcept { return failure_; }

private:
    ImapFailure failure_;
};

// The server's certificate is not trusted by the system's authorities (or names another
// host) and its fingerprint is not the one the user accepted. No password was sent.
class UntrustedCertificate : public ImapError {
public:
    UntrustedCertificate(const std::string& message, std::string fingerprint);
    // SHA-256 of the server's certificate (DER), as upper-case hex pairs joined by ':'.
    const std::string& fingerprint() const noexcept { return fingerprint_; }

private:
    std::string fingerprint_;
};

// How a session proves whose the mailbox is.
enum class Authentication {
    Password,    // LOGIN with the password
    XOAuth2,     // AUTHENTICATE XOAUTH2 with an OAuth 2.0 access token
    OAuthBearer, // AUTHENTICATE OAUTHBEARER (RFC 7628) with an OAuth 2.0 access token
};

struct SessionOptions {
    AccountAddress address;
    Authentication authentication = Authentication::Password;
    // Sent only over a connection whose certificate was checked; the session keeps no copy.
    // With Authentication::Password only.
    text::SecretText password;
    // The same, with XOAuth2 and OAuthBearer only.
    text::SecretText accessToken;
    // A fingerprint the user accepted for this account (fingerprint()'s form); a certificate
    // with exactly this fingerprint is accepted although the system does not trust it.
    std::string acceptedFingerprint;
    // How long one command may take before the connection counts as lost.
    std::chrono::milliseconds timeout{30000};
    // Told the connection's socket as soon as it stands, on the thread opening the session,
    // so that another thread may break the session off from then on (the TLS handshake and
    // the login included) by shutting the socket down. The socket is the session's: it is
    // closed when the session goes or fails to open.
    std::function<void(int socket)> socketOpened;
};

// The selected mailbox as the server described it.
struct MailboxState {
    std::uint32_t uidValidity = 0;
    std::uint32_t uidNext = 0;
    std::uint32_t messageCount = 0;
};

// What "Test" in the accounts dialog tells of a session: facts, which the window words.
struct MailboxDescription {
    // The server as the session's messages name it (host and port).
    std::string server;
    Security security = Security::Tls;
    // The mailbox checked, and the Trash's name, in UTF-8.
    std::string mailbox;
    std::uint32_t messageCount = 0;
    std::string trash;
    // False when the account has no Trash yet: `trash` is the one created with the first move.
    bool trashExists = false;
    bool hasMove = false;
    bool hasIdle = false;

    bool operator==(const MailboxDescription&) const = default;
};

// One message's header fields as the server sent them (not decoded, every byte kept); empty
// when absent.
struct FetchedHeader {
    std::uint32_t uid = 0;
    std::string subject;
    std::string from;
    // With the fields above, what a move reads again to know the message is still the one
    // judged.
    std::string messageId;
    std::uint32_t size = 0;
    // The server answered for this UID more than once, with other fields: it is judged as
    // first answered, and never moved.
    bool answeredTwice = false;
};

struct TrashMove {
    std::string trashMailbox;         // where the messages went
    bool usedMove = false;            // UID MOVE; otherwise UID COPY, \Deleted and UID EXPUNGE
    std::vector<std::uint32_t> moved; // the UIDs that went to the Trash, lowest first
    std::vector<std::uint32_t> kept;  // judged messages left in the mailbox, lowest first
    // Why those were kept, in sentences for the user; empty when every one moved.
    std::string whyKept;
};

// One logged-in connection to one mailbox, over libetpan. Every call blocks until the server
// answered or the timeout passed; a session is used by one thread at a time. Any failure
// throws ImapError; after ImapFailure::Lost the session cannot be used further.
class ImapSession {
public:
    // Connects, sets up TLS as the address says and checks the certificate before the
    // password or token is sent, logs in and selects the mailbox (read-write). With a token,
    // a server that does not offer its SASL mechanism is refused before the token is sent, and
    // a refusal of the first command after the sign-in is a Login failure too.
    explicit ImapSession(const SessionOptions& options);
    // Logs out when the connection still stands.
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // No read or write of this session goes past `deadline`: a command still under way then
    // fails with ImapFailure::Lost, and so does every later one. Meant for a whole pass (each
    // command has its own timeout besides); a caller that goes on after a pass moves it on.
    void setDeadline(std::chrono::steady_clock::time_point deadline);

    const MailboxState& mailbox() const noexcept;
    bool hasMove() const noexcept;
    bool hasIdle() const noexcept;

    // Header fields of every message whose UID is above `aboveUid`, highest UID first, each
    // UID once. The UIDs are found first (UID SEARCH), then read in commands of at most
    // kFetchBatch messages, the fields at most kFieldBytes of each header; an answer for a UID
    // that was not asked for is left out (see answerTrouble()). From here on the session
    // watches the server's answers for a change of the mailbox (see moveToTrash()).
    std::vector<FetchedHeader> fetchHeaders(std::uint32_t aboveUid);

    // What the last fetchHeaders() found wrong in the server's answers (messages it sent
    // unasked, UIDs it answered for twice with other fields), in sentences for the user;
    // empty when nothing.
    const std::string& answerTrouble() const noexcept;

    // The account's Trash: the mailbox flagged \Trash, else the one named "Trash", created
    // when there is none; never the checked mailbox (the session refuses to open that one when
    // it is the Trash). Mailbox names here are as the user reads them (UTF-8), the address's
    // mailbox too; the session sends them in IMAP's own form.
    std::string trashMailbox();

    // Moves to the Trash those of the judged messages (as fetchHeaders() gave them) that are,
    // at the moment of the move, still the messages judged. In commands of at most kFetchBatch
    // messages, it reads their fields, Message-ID and size again and keeps a batch for the move
    // only when each of its messages is there once, exactly as judged; and it moves nothing
    // more once the server told of a change of the mailbox since the fetch (an untagged NO or
    // BYE, a new UIDVALIDITY, a message expunged by someone else). A message answered for twice
    // is never moved. What stays is named in the result, with the reason. The messages kept
    // for the move go in as few commands as a line of kCommandLineBytes holds (at most
    // kMoveBatch messages each), one as soon as it is full. The move is UID MOVE where the
    // server has MOVE, else UID COPY, then \Deleted and UID EXPUNGE, each naming the same
    // messages and these only (never a plain EXPUNGE; a server without UIDPLUS keeps them
    // flagged \Deleted). A connection lost on the way leaves each message in the mailbox, in
    // the Trash, or in both.
    TrashMove moveToTrash(std::span<const FetchedHeader> judged);

    // The most messages one FETCH names, and how much of each header field is read: so that
    // one answer stays within a few MiB however large the mailbox.
    static constexpr std::size_t kFetchBatch = 1000;
    static constexpr std::size_t kFieldBytes = 8192;
    // The most messages one move names, when they are neighbours: the answer tells of each
    // one gone, in some 20 bytes, which libetpan holds until the answer ends.
    static constexpr std::size_t kMoveBatch = 10000;

    // Waits for the server to report a change of the mailbox, with IDLE where the server has
    // it: startIdle() sends IDLE; idleSocket() becomes readable when the server says
    // something; stopIdle() ends the IDLE and tells whether the mailbox changed meanwhile
    // (new, gone or a different count of messages). Without IDLE, idleSocket() is -1, the
    // caller waits an interval of its own, and stopIdle() asks the server with NOOP. No other
    // command may be sent between startIdle() and stopIdle().
    //
    // changeWaiting() is true when the wait is to end at once, since the socket would not tell:
    // the server told of new mail in an answer since the last fetch began (so stopIdle() says
    // the mailbox changed), or said something in the same read as IDLE's go-ahead, bytes
    // already read (stopIdle() tells what it was).
    void startIdle();
    int idleSocket() const;
    bool changeWaiting() const;
    bool stopIdle();

    // "Test" in the accounts dialog: what the server is and what the mailbox holds.
    MailboxDescription describe();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace quellix::imap
