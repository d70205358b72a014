// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/imap_session.h"

#include "imap/bare_host.h"
#include "imap/bearer_response.h"
#include "imap/broken_pipe_guard.h"
#include "imap/certificate_check.h"
#include "imap/guarded_stream.h"
#include "imap/mailbox_name.h"
#include "imap/tcp_connect.h"
#include "imap/tls_stream.h"
#include "imap/uid_sets.h"
#include "text/ascii_case.h"

#include <libetpan/libetpan.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <unordered_map>

namespace quellix::imap {

// Runs one logged-in IMAP session on one mailbox through libetpan, with its state kept in
// Connection. Opening goes in a fixed order: address check, TCP, TLS and the certificate where the
// address asks for them, login, capabilities, SELECT; a failure on the way throws and the
// half-made connection is torn down. Later commands first pass requireOpen and hand libetpan's
// result codes to check, which throws ImapError and marks a broken connection lost for good.
// Between startIdle and stopIdle the other commands are refused.
ImapError::ImapError(ImapFailure failure, const std::string& message) : std::runtime_error(message), failure_(failure)
{
}

// Carries the fingerprint apart from the message, in the same form as
// SessionOptions::acceptedFingerprint, against which checkCertificate compares it.
UntrustedCertificate::UntrustedCertificate(const std::string& message, std::string fingerprint)
    : ImapError(ImapFailure::Certificate, message), fingerprint_(std::move(fingerprint))
{
}

namespace {

// The name a server without a mailbox flagged \Trash keeps its deleted mail in, and the one
// made when there is none.
constexpr const char* kTrashName = "Trash";

// Makes a libetpan free function part of the deleter's type, so these pointers carry no function
// pointer of their own.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* object) const { Free(object); }
};

using ResponsePointer = std::unique_ptr<mailimap_response, Freer<mailimap_response, mailimap_response_free>>;

// Takes its free function at run time: libetpan returns different results as the same clist type,
// and each kind needs its own function to free the elements as well.
struct ListFreer {
    void (*free)(clist*);
    void operator()(clist* list) const
    {
        if (list != nullptr)
            free(list);
    }
};

using ResultList = std::unique_ptr<clist, ListFreer>;

// The first item of a list libetpan may leave out (NULL) when the server sent nothing for it.
clistiter* firstItem(clist* list)
{
    return list != nullptr ? clist_begin(list) : nullptr;
}

// Errors after which the connection cannot carry another command: the stream broke or timed
// out, the server said BYE, or its answer could not be read.
bool breaksConnection(int code)
{
    return code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_FATAL || code == MAILIMAP_ERROR_PARSE ||
           code == MAILIMAP_ERROR_BAD_STATE || code == MAILIMAP_ERROR_CONNECTION_REFUSED ||
           code == MAILIMAP_ERROR_MEMORY;
}

// What a command line holds besides its set of UIDs: libetpan's tag (a number) and a space,
// with room to spare, and the CRLF at its end.
constexpr std::size_t kTagAndLineEndBytes = 16 + 2;

// The fetch of the fields a message is judged by, around its set of UIDs.
constexpr std::string_view kFetchVerb = "UID FETCH ";
const std::string& fetchItems()
{
    static const std::string items = " (UID RFC822.SIZE BODY.PEEK[HEADER.FIELDS (SUBJECT FROM MESSAGE-ID)]<0." +
                                     std::to_string(ImapSession::kFieldBytes) + ">)";
    return items;
}

// The UIDs in sets for one fetch each: at most ImapSession::kFetchBatch of them, and a line
// within kCommandLineBytes.
std::vector<UidSet> fetchSets(std::vector<std::uint32_t> uids)
{
    return joinedUidSets(std::move(uids),
                         kCommandLineBytes - kTagAndLineEndBytes - kFetchVerb.size() - fetchItems().size(),
                         ImapSession::kFetchBatch);
}

// The commands that move a set to the Trash, around the set: one UID MOVE, or UID COPY, UID
// STORE and UID EXPUNGE, each of the same set.
constexpr std::string_view kMoveVerb = "UID MOVE ";
constexpr std::string_view kCopyVerb = "UID COPY ";
constexpr std::string_view kStoreVerb = "UID STORE ";
constexpr std::string_view kDeletedFlag = " +FLAGS.SILENT (\\Deleted)";
constexpr std::string_view kExpungeVerb = "UID EXPUNGE ";

// How long a set of UIDs the longest of those commands can carry with the Trash named
// `trashAtom` (as a command carries it); 0 when not even one range fits.
std::size_t moveSetBytes(const std::string& trashAtom)
{
    const std::size_t around = std::max({kMoveVerb.size() + 1 + trashAtom.size(),
                                         kCopyVerb.size() + 1 + trashAtom.size(),
                                         kStoreVerb.size() + kDeletedFlag.size(), kExpungeVerb.size()});
    const std::size_t used = kTagAndLineEndBytes + around;
    return used + kLongestUidRange <= kCommandLineBytes ? kCommandLineBytes - used : 0;
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// A mailbox name (in IMAP's form, so ASCII) as a command carries it: an atom when it is one,
// else a quoted string; nothing for a name only a literal could carry.
std::optional<std::string> astring(std::string_view name)
{
    const auto atomChar = [](char c) { return c > 0x20 && c < 0x7F && std::strchr("(){%*\"\\", c) == nullptr; };
    if (!name.empty() && std::all_of(name.begin(), name.end(), atomChar))
        return std::string(name);
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '\0' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The Subject, From and Message-ID fields' values of a header block as the server sent them,
// every byte kept: a NUL in a field is no end of its text. A field runs to the line break that
// no blank follows; its value begins after the colon and the blanks there.
void readHeaderFields(std::string_view block, FetchedHeader& header)
{
    for (std::size_t start = 0; start < block.size();) {
        std::size_t lineEnd = block.find('\n', start);
        while (lineEnd != std::string_view::npos && lineEnd + 1 < block.size() && isBlank(block[lineEnd + 1]))
            lineEnd = block.find('\n', lineEnd + 1);
        const std::size_t stop = lineEnd == std::string_view::npos ? block.size() : lineEnd;
        std::string_view field = block.substr(start, stop - start);
        start = stop + 1;
        if (field.ends_with('\r'))
            field.remove_suffix(1);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = field.substr(0, colon);
        while (!name.empty() && isBlank(name.back()))
            name.remove_suffix(1);
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && isBlank(value.front()))
            value.remove_prefix(1);
        std::string* target = text::equalsIgnoringAsciiCase(name, "Subject")      ? &header.subject
                              : text::equalsIgnoringAsciiCase(name, "From")       ? &header.from
                              : text::equalsIgnoringAsciiCase(name, "Message-ID") ? &header.messageId
                                                                                  : nullptr;
        // The first of each counts, as a mail program shows it.
        if (target != nullptr && target->empty())
            *target = value;
    }
}

// Whether two answers for a message are the same message as far as judging and moving go.
bool sameMessage(const FetchedHeader& a, const FetchedHeader& b)
{
    return a.uid == b.uid && a.size == b.size && a.subject == b.subject && a.from == b.from &&
           a.messageId == b.messageId;
}

// "1 spam message", "3 spam messages".
std::string countOf(std::size_t count, const std::string& what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

bool hasFlag(const mailimap_mailbox_list& mailbox, const char* flag)
{
    if (mailbox.mb_flag == nullptr || mailbox.mb_flag->mbf_oflags == nullptr)
        return false;
    for (clistiter* item = clist_begin(mailbox.mb_flag->mbf_oflags); item != nullptr; item = clist_next(item)) {
        const auto* oflag = static_cast<mailimap_mbx_list_oflag*>(clist_content(item));
        if (oflag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && oflag->of_flag_ext != nullptr &&
            text::equalsIgnoringAsciiCase(oflag->of_flag_ext, flag))
            return true;
    }
    return false;
}

// A mailbox marked \Noselect is only a node in the hierarchy and cannot hold messages. One listed
// without flags counts as selectable.
bool selectable(const mailimap_mailbox_list& mailbox)
{
    return mailbox.mb_flag == nullptr || mailbox.mb_flag->mbf_sflag != MAILIMAP_MBX_LIST_SFLAG_NOSELECT;
}

// `text` as a sentence for the user: with a full stop at its end, where the server's words or
// a reason given without one leave it out.
std::string sentence(std::string text)
{
    if (!text.ends_with('.'))
        text += '.';
    return text;
}

} // namespace

struct ImapSession::Connection {
    explicit Connection(const SessionOptions& options)
        : address(options.address), server(address.host + ":" + std::to_string(address.port)),
          tlsName(bareHost(address.host)),
          timeout(std::max<std::chrono::milliseconds>(options.timeout, std::chrono::milliseconds(1))),
          streamGuard(timeout), imap(mailimap_new(0, nullptr))
    {
        if (imap == nullptr)
            throw ImapError(ImapFailure::Connect, "No memory for a connection to " + server + ".");
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Chooses how to part from the server. A lost connection is closed without a word; one waiting
    // in a real IDLE has to leave it first, because the server takes no other command until then;
    // any other goes straight to mailimap_free.
    ~Connection()
    {
        const BrokenPipeGuard guard;
        if (lost && imap->imap_stream != nullptr) {
            // Nothing more goes over a connection that broke, timed out or is not trusted.
            mailstream_close(imap->imap_stream);
            // Cleared so that mailimap_free finds no stream to log out over or to close a second
            // time.
            imap->imap_stream = nullptr;
        } else if (idling && idle) {
            mailimap_idle_done(imap);
        }
        // Logs out when the connection still stands.
        mailimap_free(imap);
    }

    // libetpan counts its timeouts in whole seconds.
    time_t timeoutSeconds() const { return static_cast<time_t>((timeout.count() + 999) / 1000); }

    // Throws for a failed libetpan call: Lost (for good) when the connection broke, else
    // `refused` with the server's own words.
    void check(int code, ImapFailure refused, const std::string& what)
    {
        if (code == MAILIMAP_NO_ERROR || code == MAILIMAP_NO_ERROR_AUTHENTICATED ||
            code == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
            return;
        if (breaksConnection(code) || streamGuard.refused()) {
            lost = true;
            std::string message = "The connection to " + server + " was lost while " + what;
            if (streamGuard.refused())
                message += ": " + streamGuard.failure();
            throw ImapError(ImapFailure::Lost, message + ".");
        }
        std::string message = server + " refused " + what;
        if (imap->imap_response != nullptr && *imap->imap_response != '\0')
            message += std::string(": ") + imap->imap_response;
        throw ImapError(refused, sentence(std::move(message)));
    }

    // The gate the public commands pass before they touch libetpan. Loss is tested first because
    // it is final, while a session in IDLE becomes usable again after stopIdle.
    void requireOpen(const char* what) const
    {
        if (lost)
            throw ImapError(ImapFailure::Lost,
                            "The connection to " + server + " was lost earlier; it cannot be used for " + what + ".");
        if (idling)
            throw ImapError(ImapFailure::Protocol, "The session with " + server + " is waiting in IDLE; " + what +
                                                       " has to wait for stopIdle().");
    }

    void open(const SessionOptions& options)
    {
        const std::string& acceptedFingerprint = options.acceptedFingerprint;
        try {
            requireUsable(address);
        } catch (const AddressError& error) {
            throw ImapError(ImapFailure::Connect, sentence("No connection to " + server + ": " + error.what()));
        }
        mailimap_set_timeout(imap, timeoutSeconds());
        const BrokenPipeGuard guard;
        const TcpConnect tcp = connectTcp(address.host, address.port, timeout);
        if (tcp.socket < 0)
            throw ImapError(ImapFailure::Connect,
                            "Could not reach the mail server " + server + ": " + tcp.failure + ".");
        if (options.socketOpened)
            options.socketOpened(tcp.socket);

        mailstream_low* low = nullptr;
        if (address.security == Security::Tls) {
            const TlsOpen tls = openTls(tcp.socket, tlsName, timeout);
            if (tls.stream == nullptr) {
                ::close(tcp.socket);
                throw tlsRefusal(tls, " (is it an IMAP server with TLS on this port?)");
            }
            low = tls.stream;
        } else {
            low = mailstream_low_socket_open(tcp.socket);
            if (low == nullptr) {
                ::close(tcp.socket);
                throw ImapError(ImapFailure::Connect, "No memory for a connection to " + server + ".");
            }
        }
        // From here the stream owns the socket.
        mailstream* stream = guardedMailstream(low);
        // The greeting is the answer to the connection.
        streamGuard.commandSent();
        if (address.security == Security::Tls)
            checkCertificate(stream, acceptedFingerprint);
        // From here the session owns the stream.
        const int greeting = mailimap_connect(imap, stream);
        if (greeting != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && greeting != MAILIMAP_NO_ERROR_AUTHENTICATED) {
            lost = true;
            std::string why = "its greeting was not one of an IMAP server";
            if (streamGuard.refused())
                why = streamGuard.failure();
            else if (greeting == MAILIMAP_ERROR_STREAM)
                why = "it said nothing within " + std::to_string(timeoutSeconds()) + " s, or closed the connection";
            throw ImapError(ImapFailure::Connect, "No IMAP session with " + server + ": " + why + ".");
        }
        if (address.security == Security::StartTls)
            startTls(acceptedFingerprint);

        // The password or the token goes only over the connection checked above.
        if (options.authentication == Authentication::Password) {
            // libetpan sends the password as a quoted string, which a line break ends: what
            // followed one would reach the server as a command of its own, and a NUL would cut
            // the password short.
            if (options.password.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
                throw ImapError(ImapFailure::Login, "The password of " + address.user +
                                                        " holds a line break or a NUL, which a login cannot carry, so "
                                                        "nothing was sent to " +
                                                        server + ".");
            const int login = mailimap_login(imap, address.user.c_str(), options.password.c_str());
            wipeWriteBuffer();
            check(login, ImapFailure::Login, "the login of " + address.user);
        } else {
            signInWithToken(options.authentication, options.accessToken);
        }
        // What the server can do after the login may differ from what it said before.
        readCapabilities();
        // A server may take a token for another user at AUTHENTICATE and refuse that user's
        // mail afterwards: the first command after a sign-in with a token tells.
        select(options.authentication == Authentication::Password ? ImapFailure::Mailbox : ImapFailure::Login);
    }

    // libetpan writes a command into the stream's write buffer, where the password or token in
    // it would stay until longer commands overwrite it.
    void wipeWriteBuffer()
    {
        if (mailstream* written = imap->imap_stream; written != nullptr && written->write_buffer != nullptr)
            ::explicit_bzero(written->write_buffer, written->buffer_max_size);
    }

    // AUTHENTICATE with an OAuth 2.0 access token, over SASL XOAUTH2 or OAUTHBEARER.
    void signInWithToken(Authentication mechanism, const text::SecretText& token)
    {
        const std::string name = mechanism == Authentication::XOAuth2 ? "XOAUTH2" : "OAUTHBEARER";
        const std::string signIn = "the sign-in of " + address.user + " with an access token (" + name + ")";
        // Asked again over the connection as it now stands: what a server said before STARTTLS
        // could have been changed on the way.
        readCapabilities();
        if (mailimap_has_authentication(imap, name.c_str()) == 0)
            throw ImapError(ImapFailure::Login, server + " does not offer sign-in with an access token (" + name +
                                                    "), so the account's token was not sent.");
        const std::optional<text::SecretText> response = bearerResponse(mechanism,
                                                                        {address.user, tlsName, address.port}, token);
        if (!response)
            throw ImapError(ImapFailure::Login,
                            "The access token or the user name of " + address.user +
                                " holds characters a sign-in cannot carry, so nothing was sent to " + server + ".");
        const int code = authenticate(name, *response, mailimap_has_extension(imap, const_cast<char*>("SASL-IR")) != 0);
        wipeWriteBuffer();
        // A server that repeats what it was sent does not get it into a message.
        if (char* words = imap->imap_response; words != nullptr && (std::strstr(words, token.c_str()) != nullptr ||
                                                                    std::strstr(words, response->c_str()) != nullptr))
            *words = '\0';
        check(code, ImapFailure::Login, signIn);
    }

    // Sends AUTHENTICATE `mechanism` with the client's `response`: on the command line where
    // the server takes an initial response (SASL-IR), else after its first continuation
    // request. A continuation after the response is the server's account of a refusal, which
    // SASL has the client answer with an empty line before the tagged NO. The code is
    // libetpan's, for check().
    int authenticate(const std::string& mechanism, const text::SecretText& response, bool initialResponse)
    {
        int code = mailimap_send_current_tag(imap);
        if (code != MAILIMAP_NO_ERROR)
            return code;
        const std::string verb = "AUTHENTICATE " + mechanism + (initialResponse ? " " : "");
        // Kept out of libetpan's log of the connection, as it keeps a password.
        mailstream_set_privacy(imap->imap_stream, 0);
        const bool written = mailstream_write(imap->imap_stream, verb.data(), verb.size()) >= 0 &&
                             sendLine(initialResponse ? response.view() : std::string_view());
        mailstream_set_privacy(imap->imap_stream, 1);
        if (!written)
            return MAILIMAP_ERROR_STREAM;
        bool responded = initialResponse;
        bool acknowledged = false;
        while (true) {
            if (mailimap_read_line(imap) == nullptr)
                return MAILIMAP_ERROR_STREAM;
            if (imap->imap_stream_buffer->str[0] != '+')
                break;
            if (acknowledged) {
                lost = true;
                throw ImapError(ImapFailure::Protocol, server + " kept asking for more during " + "the sign-in of " +
                                                           address.user +
                                                           " after its refusal "
                                                           "was answered; Quellix gave the connection up.");
            }
            mailstream_set_privacy(imap->imap_stream, 0);
            const bool answered = sendLine(responded ? std::string_view() : response.view());
            mailstream_set_privacy(imap->imap_stream, 1);
            if (!answered)
                return MAILIMAP_ERROR_STREAM;
            acknowledged = responded;
            responded = true;
        }
        mailimap_response* parsed = nullptr;
        code = mailimap_parse_response(imap, &parsed);
        if (code != MAILIMAP_NO_ERROR)
            return code;
        const ResponsePointer answer(parsed);
        const mailimap_response_done* done = answer->rsp_resp_done;
        if (done == nullptr || done->rsp_type != MAILIMAP_RESP_DONE_TYPE_TAGGED)
            return MAILIMAP_ERROR_FATAL;
        if (done->rsp_data.rsp_tagged->rsp_cond_state->rsp_type != MAILIMAP_RESP_COND_STATE_OK)
            return MAILIMAP_ERROR_LOGIN;
        imap->imap_state = MAILIMAP_STATE_AUTHENTICATED;
        return MAILIMAP_NO_ERROR;
    }

    // `text` and CRLF, flushed to the server.
    bool sendLine(std::string_view text)
    {
        return mailstream_write(imap->imap_stream, text.data(), text.size()) >= 0 &&
               mailstream_write(imap->imap_stream, "\r\n", 2) >= 0 && mailstream_flush(imap->imap_stream) != -1;
    }

    void startTls(const std::string& acceptedFingerprint)
    {
        readCapabilities();
        if (mailimap_has_extension(imap, const_cast<char*>("STARTTLS")) == 0)
            throw ImapError(ImapFailure::Tls, server + " does not offer STARTTLS, so the password would go "
                                                       "unencrypted; Quellix does not log in there.");
        const int answer = mailimap_starttls(imap);
        // Whatever came after the server's answer and before TLS could have been put there by
        // someone between us and the server, to be read later as if it came over TLS (libetpan
        // refuses such an answer too, as a failed STARTTLS).
        if (imap->imap_stream != nullptr && imap->imap_stream->read_buffer_len != 0) {
            lost = true;
            throw ImapError(ImapFailure::Tls, server + " sent more than its answer to STARTTLS before TLS began; "
                                                       "someone may be tampering with the connection.");
        }
        check(answer, ImapFailure::Tls, "STARTTLS");
        mailstream_low* plain = mailstream_get_low(imap->imap_stream);
        const TlsOpen tls = openTls(mailstream_low_get_fd(plain), tlsName, timeout);
        if (tls.stream == nullptr) {
            lost = true;
            throw tlsRefusal(tls, " after STARTTLS");
        }
        mailstream_low* secured = guardedStream(tls.stream, streamGuard);
        if (secured == nullptr) {
            lost = true;
            mailstream_low_free(tls.stream);
            throw ImapError(ImapFailure::Tls, "No memory for TLS with " + server + ".");
        }
        // The plain layer goes without closing the socket, which the TLS layer now owns.
        mailstream_low_free(plain);
        mailstream_set_low(imap->imap_stream, secured);
        checkCertificate(imap->imap_stream, acceptedFingerprint);
    }

    // The stream over `low` that the session reads and writes, watched by streamGuard. It
    // owns `low` (and its socket), freed with it.
    mailstream* guardedMailstream(mailstream_low* low)
    {
        mailstream_low* guarded = guardedStream(low, streamGuard);
        mailstream* stream = guarded != nullptr ? mailstream_new(guarded, 8192) : nullptr;
        if (stream == nullptr) {
            if (guarded != nullptr) {
                mailstream_low_close(guarded);
                mailstream_low_free(guarded);
            } else {
                mailstream_low_close(low);
                mailstream_low_free(low);
            }
            throw ImapError(ImapFailure::Connect, "No memory for a connection to " + server + ".");
        }
        return stream;
    }

    // Why TLS could not be set up, for the user; `where` ends the sentence's first part.
    ImapError tlsRefusal(const TlsOpen& tls, const std::string& where) const
    {
        if (tls.tooOld)
            return ImapError(ImapFailure::Tls, server + " offers only TLS 1.0 or 1.1, whose encryption is broken; "
                                                        "Quellix needs TLS 1.2 or later and does not log in there.");
        return ImapError(ImapFailure::Tls, "TLS could not be set up with " + server + where + ": " + tls.failure + ".");
    }

    void checkCertificate(mailstream* stream, const std::string& acceptedFingerprint)
    {
        std::vector<std::string> chain;
        if (carray* certificates = mailstream_get_certificate_chain(stream)) {
            for (unsigned n = 0; n < carray_count(certificates); ++n) {
                const auto* der = static_cast<MMAPString*>(carray_get(certificates, n));
                // DER is binary and may hold zero bytes, so the length is passed along; the copies
                // outlive the chain freed below.
                chain.emplace_back(der->str, der->len);
            }
            mailstream_certificate_chain_free(certificates);
        }
        // With no chain to read, the vector is empty and the verdict is untrusted with an empty
        // fingerprint.
        const CertificateVerdict verdict = checkCertificateChain(chain, address.host);
        // Accepts a chain the system trusts, or the very certificate the user accepted before. The
        // test for an empty fingerprint matters: without it, a server showing no certificate would
        // match when no fingerprint has been accepted, since both strings would be empty.
        if (verdict.trusted || (!verdict.fingerprint.empty() && verdict.fingerprint == acceptedFingerprint))
            return;
        // With TLS from the start the stream is not yet the session's and has to be closed here.
        // After STARTTLS it is the session's own, and the destructor closes it; closing it here as
        // well would close it twice.
        if (stream != imap->imap_stream)
            mailstream_close(stream);
        lost = true;
        std::string message = sentence("The certificate of " + server + " is not trusted: " + verdict.reason);
        if (!acceptedFingerprint.empty())
            message += " It is not the certificate accepted before (" + acceptedFingerprint + ").";
        message += " Its SHA-256 fingerprint is " + verdict.fingerprint + ". No password was sent.";
        throw UntrustedCertificate(message, verdict.fingerprint);
    }

    void readCapabilities()
    {
        mailimap_capability_data* capabilities = nullptr;
        check(mailimap_capability(imap, &capabilities), ImapFailure::Protocol, "CAPABILITY");
        // The returned list is not needed: the questions below are answered from what the session
        // itself remembers of the capabilities.
        mailimap_capability_data_free(capabilities);
        move = mailimap_has_extension(imap, const_cast<char*>("MOVE")) != 0;
        idle = mailimap_has_idle(imap) != 0;
        uidplus = mailimap_has_extension(imap, const_cast<char*>("UIDPLUS")) != 0;
    }

    // `listRefused`: what a refusal of the first command, the list of the mailboxes, means.
    void select(ImapFailure listRefused)
    {
        const std::optional<std::string> name = mailboxNameToImap(address.mailbox);
        if (!name)
            throw ImapError(ImapFailure::Mailbox, "The mailbox name \"" + address.mailbox +
                                                      "\" is not valid UTF-8, so it cannot be asked of " + server +
                                                      ".");
        imapName = *name;
        trash = findTrash(listRefused);
        if (trash)
            refuseAsTrash(*trash);
        check(mailimap_select(imap, name->c_str()), ImapFailure::Mailbox,
              "to open the mailbox \"" + address.mailbox + "\"");
        const mailimap_selection_info* selected = imap->imap_selection_info;
        if (selected->sel_perm != MAILIMAP_MAILBOX_READWRITE)
            throw ImapError(ImapFailure::Mailbox, server + " opened the mailbox \"" + address.mailbox +
                                                      "\" read-only, so no message could be removed from it.");
        state = {selected->sel_uidvalidity, selected->sel_uidnext, selected->sel_exists};
    }

    // The spam of the Trash would go back into the mailbox it came from, and be counted again
    // at every pass: the Trash is never the checked mailbox.
    void refuseAsTrash(const std::string& found) const
    {
        const bool same = text::equalsIgnoringAsciiCase(imapName, "INBOX")
                              ? text::equalsIgnoringAsciiCase(found, "INBOX")
                              : found == imapName;
        if (same)
            throw ImapError(ImapFailure::Mailbox,
                            "The mailbox \"" + address.mailbox + "\" is the Trash of " + address.user + " on " +
                                server +
                                ", where the spam goes; Quellix does not check the Trash. Choose the "
                                "mailbox the mail arrives in, such as INBOX.");
    }

    // Sends `text` as one command and reads its whole answer, watching every untagged answer
    // in it (watchAnswers); `ownExpunges` is how many messages the command itself removes.
    // The code is libetpan's, for check().
    int command(const std::string& text, std::size_t ownExpunges = 0)
    {
        const mailimap_selection_info* selected = imap->imap_selection_info;
        const std::uint32_t countBefore = selected != nullptr ? selected->sel_exists : 0;
        int code = mailimap_send_current_tag(imap);
        if (code != MAILIMAP_NO_ERROR)
            return code;
        if (mailstream_write(imap->imap_stream, text.data(), text.size()) < 0 ||
            mailstream_write(imap->imap_stream, "\r\n", 2) < 0 || mailstream_flush(imap->imap_stream) == -1)
            return MAILIMAP_ERROR_STREAM;
        if (mailimap_read_line(imap) == nullptr)
            return MAILIMAP_ERROR_STREAM;
        mailimap_response* parsed = nullptr;
        code = mailimap_parse_response(imap, &parsed);
        if (code != MAILIMAP_NO_ERROR)
            return code;
        const ResponsePointer response(parsed);
        watchAnswers(*response, ownExpunges);
        watchNewMail(countBefore);
        const mailimap_response_done* done = response->rsp_resp_done;
        if (done == nullptr || done->rsp_type != MAILIMAP_RESP_DONE_TYPE_TAGGED)
            return MAILIMAP_ERROR_FATAL;
        return done->rsp_data.rsp_tagged->rsp_cond_state->rsp_type == MAILIMAP_RESP_COND_STATE_OK
                   ? MAILIMAP_NO_ERROR
                   : MAILIMAP_ERROR_PROTOCOL;
    }

    // Notes the first sign in an answer that the selected mailbox may no longer hold the
    // messages read: an untagged NO, BAD or BYE (Dovecot says NO when another client deleted
    // the mailbox, and goes on answering from the new one made under its name).
    void watchAnswers(const mailimap_response& response, std::size_t ownExpunges)
    {
        for (clistiter* item = firstItem(response.rsp_cont_req_or_resp_data_list); item != nullptr;
             item = clist_next(item)) {
            const auto* part = static_cast<mailimap_cont_req_or_resp_data*>(clist_content(item));
            if (part->rsp_type != MAILIMAP_RESP_RESP_DATA || part->rsp_data.rsp_resp_data == nullptr)
                continue;
            const mailimap_response_data* data = part->rsp_data.rsp_resp_data;
            const mailimap_resp_text* said = nullptr;
            if (data->rsp_type == MAILIMAP_RESP_DATA_TYPE_COND_STATE &&
                data->rsp_data.rsp_cond_state->rsp_type != MAILIMAP_RESP_COND_STATE_OK)
                said = data->rsp_data.rsp_cond_state->rsp_text;
            else if (data->rsp_type == MAILIMAP_RESP_DATA_TYPE_COND_BYE)
                said = data->rsp_data.rsp_bye->rsp_text;
            else
                continue;
            const std::string words = said != nullptr && said->rsp_text != nullptr ? said->rsp_text : "";
            noteChange(data->rsp_type == MAILIMAP_RESP_DATA_TYPE_COND_BYE ? "BYE" : "an untagged NO", words);
        }
        watchSelection(ownExpunges);
    }

    // Notes a message expunged by someone else, or a new UIDVALIDITY, since the last command.
    void watchSelection(std::size_t ownExpunges)
    {
        const clist* expunged = imap->imap_response_info != nullptr ? imap->imap_response_info->rsp_expunged : nullptr;
        if (expunged != nullptr && static_cast<std::size_t>(clist_count(expunged)) > ownExpunges)
            noteChange("EXPUNGE", "a message was removed by another client");
        const mailimap_selection_info* selected = imap->imap_selection_info;
        if (selected != nullptr && state.uidValidity != 0 && selected->sel_uidvalidity != state.uidValidity)
            noteChange("UIDVALIDITY", "the mailbox's UIDVALIDITY is now " + std::to_string(selected->sel_uidvalidity) +
                                          ", not " + std::to_string(state.uidValidity));
    }

    // Notes mail the server told of in the answer to the last command, which began with
    // `countBefore` messages in the mailbox: more messages than that, once the ones expunged
    // in the answer are counted back (libetpan counts each EXPUNGE off at once).
    void watchNewMail(std::uint32_t countBefore)
    {
        const mailimap_selection_info* selected = imap->imap_selection_info;
        if (selected == nullptr)
            return;
        const clist* expunged = imap->imap_response_info != nullptr ? imap->imap_response_info->rsp_expunged : nullptr;
        const std::uint64_t gone = expunged != nullptr ? static_cast<std::uint64_t>(clist_count(expunged)) : 0;
        if (std::uint64_t{selected->sel_exists} + gone > countBefore)
            newMail = true;
    }

    void noteChange(const std::string& what, const std::string& words)
    {
        if (changed.empty())
            changed = what + (words.empty() ? std::string() : ": " + words);
    }

    // The mailbox flagged \Trash, else one named "Trash"; nothing when there is neither.
    std::optional<std::string> findTrash(ImapFailure refused = ImapFailure::Mailbox)
    {
        check(command("LIST \"\" \"*\""), refused, "to list the mailboxes");
        const ResultList mailboxes(imap->imap_response_info->rsp_mailbox_list, ListFreer{mailimap_list_result_free});
        imap->imap_response_info->rsp_mailbox_list = nullptr;
        std::optional<std::string> named;
        for (clistiter* item = firstItem(mailboxes.get()); item != nullptr; item = clist_next(item)) {
            const auto* mailbox = static_cast<mailimap_mailbox_list*>(clist_content(item));
            if (!selectable(*mailbox))
                continue;
            if (hasFlag(*mailbox, "Trash"))
                return std::string(mailbox->mb_name);
            if (!named && text::equalsIgnoringAsciiCase(mailbox->mb_name, kTrashName))
                named = mailbox->mb_name;
        }
        return named;
    }

    // Every answer the server gave to one UID FETCH of the batch's fields, in the order sent
    // (each UID as often as it came, asked for or not); the server's own FETCH of flags
    // carries no fields and is left out.
    std::vector<FetchedHeader> fetchFields(const UidSet& batch, const std::string& what)
    {
        check(command(std::string(kFetchVerb) + batch.text + fetchItems()), ImapFailure::Protocol, what);
        // Freed with the batch: one batch's answer is all a fetch holds of libetpan's at a time.
        const ResultList messages(imap->imap_response_info->rsp_fetch_list, ListFreer{mailimap_fetch_list_free});
        imap->imap_response_info->rsp_fetch_list = nullptr;
        std::vector<FetchedHeader> answers;
        answers.reserve(batch.uids.size());
        for (clistiter* item = firstItem(messages.get()); item != nullptr; item = clist_next(item)) {
            const auto* message = static_cast<mailimap_msg_att*>(clist_content(item));
            FetchedHeader header;
            bool hasFields = false;
            for (clistiter* part = clist_begin(message->att_list); part != nullptr; part = clist_next(part)) {
                const auto* attribute = static_cast<mailimap_msg_att_item*>(clist_content(part));
                if (attribute->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC)
                    continue;
                const mailimap_msg_att_static* value = attribute->att_data.att_static;
                if (value->att_type == MAILIMAP_MSG_ATT_UID) {
                    header.uid = value->att_data.att_uid;
                } else if (value->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE) {
                    header.size = value->att_data.att_rfc822_size;
                } else if (value->att_type == MAILIMAP_MSG_ATT_BODY_SECTION &&
                           value->att_data.att_body_section->sec_body_part != nullptr) {
                    hasFields = true;
                    readHeaderFields({value->att_data.att_body_section->sec_body_part,
                                      value->att_data.att_body_section->sec_length},
                                     header);
                }
            }
            if (hasFields)
                answers.push_back(std::move(header));
        }
        return answers;
    }

    // The UIDs above `aboveUid`, lowest first.
    std::vector<std::uint32_t> uidsAbove(std::uint32_t aboveUid)
    {
        check(command("UID SEARCH UID " + std::to_string(aboveUid + 1) + ":*"), ImapFailure::Protocol,
              "to list the messages");
        const ResultList found(imap->imap_response_info->rsp_search_result, ListFreer{mailimap_search_result_free});
        imap->imap_response_info->rsp_search_result = nullptr;
        std::vector<std::uint32_t> uids;
        for (clistiter* item = firstItem(found.get()); item != nullptr; item = clist_next(item)) {
            const std::uint32_t uid = *static_cast<std::uint32_t*>(clist_content(item));
            // "N:*" always takes in the highest message, even at or below N.
            if (uid > aboveUid)
                uids.push_back(uid);
        }
        std::sort(uids.begin(), uids.end());
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
        return uids;
    }

    // Whether every message of the batch is, as the server answers now, there once and exactly
    // as judged, with no answer for any other UID, and the server told of no change meanwhile.
    bool stillAsJudged(const UidSet& batch, const std::unordered_map<std::uint32_t, const FetchedHeader*>& judged)
    {
        // Dovecot answers a FETCH from what it read of the mailbox before, even of one deleted
        // and made anew since; only a NOOP makes it look, and tell.
        check(command("NOOP"), ImapFailure::Protocol, "NOOP");
        if (!changed.empty())
            return false;
        std::unordered_map<std::uint32_t, bool> seen;
        for (const FetchedHeader& answer : fetchFields(batch, "to read the spam's headers again before moving it")) {
            const auto found = judged.find(answer.uid);
            if (!std::binary_search(batch.uids.begin(), batch.uids.end(), answer.uid) || found == judged.end() ||
                !sameMessage(answer, *found->second) || !seen.emplace(answer.uid, true).second)
                return false;
        }
        return changed.empty() && seen.size() == batch.uids.size();
    }

    // Moves one set of checked messages; false when the server told of a change on the way
    // and the set was left where it was (copied, or also flagged \Deleted, at worst). Every
    // command names the set as it is, so none names a message that was not judged.
    bool moveSet(const UidSet& set, const std::string& trashAtom, const std::string& trashName)
    {
        const std::size_t count = set.uids.size();
        if (move) {
            check(command(std::string(kMoveVerb) + set.text + " " + trashAtom, count), ImapFailure::Protocol,
                  "to move messages to \"" + trashName + "\"");
            return true;
        }
        // Each step leaves every message somewhere: copied first, then marked, then removed
        // from this mailbox by UID, so that no other message marked \Deleted goes with them;
        // and none is marked or removed once the mailbox may hold other messages under them.
        check(command(std::string(kCopyVerb) + set.text + " " + trashAtom), ImapFailure::Protocol,
              "to copy messages to \"" + trashName + "\"");
        if (!changed.empty())
            return false;
        check(command(std::string(kStoreVerb) + set.text + std::string(kDeletedFlag)), ImapFailure::Protocol,
              "to mark the copied messages deleted");
        if (!changed.empty())
            return false;
        if (uidplus)
            check(command(std::string(kExpungeVerb) + set.text, count), ImapFailure::Protocol,
                  "to remove the copied messages");
        return true;
    }

    AccountAddress address;
    std::string server;
    // The name the server is told in the TLS handshake.
    std::string tlsName;
    std::chrono::milliseconds timeout;
    // Watches every byte of the connection; it outlives the stream, which mailimap_free()
    // closes in the destructor's body.
    StreamGuard streamGuard;
    mailimap* imap;
    MailboxState state;
    // The checked mailbox's name as IMAP carries it.
    std::string imapName;
    // The Trash's name as IMAP carries it, once known.
    std::optional<std::string> trash;
    // Why the mailbox may no longer hold the messages the last fetch read; empty while the
    // server told of no change.
    std::string changed;
    // What the last fetch found wrong in the server's answers.
    std::string answerTrouble;
    // The server told of new mail since the last fetch began its search, which that fetch may
    // not have read; not yet reported by stopIdle().
    bool newMail = false;
    // Never cleared once set: going on after a loss takes a new ImapSession.
    bool lost = false;
    // Also true on a server without IDLE, where startIdle sends nothing; idle tells the two kinds
    // of waiting apart.
    bool idling = false;
    // This flag and the two after it hold the last answer to CAPABILITY. They choose between MOVE
    // and copying, between IDLE and NOOP, and whether copied messages are expunged by UID.
    bool move = false;
    bool idle = false;
    bool uidplus = false;
};

ImapSession::ImapSession(const SessionOptions& options) : connection_(std::make_unique<Connection>(options))
{
    connection_->open(options);
}

ImapSession::~ImapSession() = default;

void ImapSession::setDeadline(std::chrono::steady_clock::time_point deadline)
{
    connection_->streamGuard.setDeadline(deadline);
}

const MailboxState& ImapSession::mailbox() const noexcept
{
    return connection_->state;
}

bool ImapSession::hasMove() const noexcept
{
    return connection_->move;
}

bool ImapSession::hasIdle() const noexcept
{
    return connection_->idle;
}

std::vector<FetchedHeader> ImapSession::fetchHeaders(std::uint32_t aboveUid)
{
    Connection& c = *connection_;
    c.requireOpen("reading messages");
    c.changed.clear();
    c.answerTrouble.clear();
    // The search below reads what the mailbox holds now; what the server tells of from here
    // on may have come after it.
    c.newMail = false;
    std::vector<FetchedHeader> headers;
    if (aboveUid == UINT32_MAX)
        return headers;
    const BrokenPipeGuard guard;
    std::size_t unasked = 0;
    std::size_t twice = 0;
    for (const UidSet& batch : fetchSets(c.uidsAbove(aboveUid))) {
        // Each asked UID is judged once, as first answered: a server that answers for it
        // again with other fields cannot have it judged twice.
        std::unordered_map<std::uint32_t, std::size_t> answered;
        for (FetchedHeader& answer : c.fetchFields(batch, "to read the messages' headers")) {
            if (!std::binary_search(batch.uids.begin(), batch.uids.end(), answer.uid)) {
                ++unasked;
                continue;
            }
            const auto [at, first] = answered.emplace(answer.uid, headers.size());
            if (first) {
                headers.push_back(std::move(answer));
            } else if (!sameMessage(headers[at->second], answer) && !headers[at->second].answeredTwice) {
                headers[at->second].answeredTwice = true;
                ++twice;
            }
        }
    }
    if (unasked > 0)
        c.answerTrouble += c.server + " sent the headers of " + countOf(unasked, "message") +
                           " not asked for; they were not judged.";
    if (twice > 0)
        c.answerTrouble += std::string(c.answerTrouble.empty() ? "" : " ") + c.server +
                           " answered twice, with other "
                           "headers, for " +
                           countOf(twice, "message") +
                           "; each is judged as first answered and "
                           "never moved.";
    std::sort(headers.begin(), headers.end(),
              [](const FetchedHeader& a, const FetchedHeader& b) { return a.uid > b.uid; });
    return headers;
}

const std::string& ImapSession::answerTrouble() const noexcept
{
    return connection_->answerTrouble;
}

std::string ImapSession::trashMailbox()
{
    Connection& c = *connection_;
    c.requireOpen("finding the Trash");
    if (c.trash)
        return mailboxNameFromImap(*c.trash);
    const BrokenPipeGuard guard;
    std::optional<std::string> found = c.findTrash();
    if (found) {
        c.refuseAsTrash(*found);
    } else {
        c.check(c.command(std::string("CREATE ") + kTrashName), ImapFailure::Mailbox,
                std::string("to create the mailbox \"") + kTrashName + "\"");
        found = kTrashName;
    }
    c.trash = found;
    return mailboxNameFromImap(*found);
}

TrashMove ImapSession::moveToTrash(std::span<const FetchedHeader> judged)
{
    Connection& c = *connection_;
    c.requireOpen("moving messages to the Trash");
    TrashMove result{trashMailbox(), c.move, {}, {}, {}};
    const std::optional<std::string> trashAtom = astring(*c.trash);
    if (!trashAtom)
        throw ImapError(ImapFailure::Mailbox, "The Trash \"" + result.trashMailbox + "\" of " + c.server +
                                                  " has a name Quellix cannot send, so nothing was moved.");
    const std::size_t setBytes = moveSetBytes(*trashAtom);
    if (setBytes == 0)
        throw ImapError(ImapFailure::Mailbox, "The Trash \"" + result.trashMailbox + "\" of " + c.server +
                                                  " has a name too long for a command, so nothing was moved.");
    const BrokenPipeGuard guard;
    std::unordered_map<std::uint32_t, const FetchedHeader*> byUid;
    std::vector<std::uint32_t> answeredTwice;
    for (const FetchedHeader& header : judged) {
        if (header.answeredTwice)
            answeredTwice.push_back(header.uid);
        else
            byUid.emplace(header.uid, &header);
    }
    for (const std::uint32_t uid : answeredTwice)
        byUid.erase(uid);
    std::vector<std::uint32_t> uids;
    for (const auto& entry : byUid)
        uids.push_back(entry.first);

    std::vector<std::uint32_t> notAsJudged;
    std::vector<std::uint32_t> afterChange;
    // Read again in fetches of kFetchBatch; moved in as few commands as the line takes, each
    // as soon as it is full, the last when every message was read.
    std::vector<std::uint32_t> asJudged;
    const auto moveAsJudged = [&](bool all) {
        std::vector<UidSet> sets = joinedUidSets(std::move(asJudged), setBytes, kMoveBatch);
        asJudged.clear();
        if (!all && !sets.empty()) {
            asJudged = std::move(sets.back().uids);
            sets.pop_back();
        }
        for (const UidSet& set : sets) {
            const bool moved = c.changed.empty() && c.moveSet(set, *trashAtom, result.trashMailbox);
            std::vector<std::uint32_t>& into = moved ? result.moved : afterChange;
            into.insert(into.end(), set.uids.begin(), set.uids.end());
        }
    };
    for (const UidSet& batch : fetchSets(std::move(uids))) {
        if (c.changed.empty() && c.stillAsJudged(batch, byUid)) {
            asJudged.insert(asJudged.end(), batch.uids.begin(), batch.uids.end());
            moveAsJudged(false);
            continue;
        }
        std::vector<std::uint32_t>& kept = c.changed.empty() ? notAsJudged : afterChange;
        kept.insert(kept.end(), batch.uids.begin(), batch.uids.end());
    }
    moveAsJudged(true);

    const std::string mailbox = "the mailbox \"" + c.address.mailbox + "\"";
    std::vector<std::string> reasons;
    if (!afterChange.empty())
        reasons.push_back(c.server + " told of a change of " + mailbox + " after its messages were read (" + c.changed +
                          "), so " + countOf(afterChange.size(), "judged spam message") +
                          (afterChange.size() == 1 ? " was" : " were") +
                          " not moved; the next check reads them again.");
    if (!notAsJudged.empty())
        reasons.push_back(countOf(notAsJudged.size(), "judged spam message") + " of " + mailbox +
                          (notAsJudged.size() == 1 ? " was" : " were") + " not moved: " + c.server +
                          " no longer shows them as they were read.");
    if (!answeredTwice.empty())
        reasons.push_back(countOf(answeredTwice.size(), "judged spam message") +
                          (answeredTwice.size() == 1 ? " was" : " were") + " not moved: " + c.server +
                          " answered twice for them, with other headers.");
    for (const std::string& reason : reasons)
        result.whyKept += (result.whyKept.empty() ? "" : " ") + reason;
    for (const std::vector<std::uint32_t>* kept : {&afterChange, &notAsJudged, &answeredTwice})
        result.kept.insert(result.kept.end(), kept->begin(), kept->end());
    std::sort(result.kept.begin(), result.kept.end());
    result.kept.erase(std::unique(result.kept.begin(), result.kept.end()), result.kept.end());
    return result;
}

// Begins a wait that only stopIdle ends. The message count is noted first, so that stopIdle can
// compare against it.
void ImapSession::startIdle()
{
    Connection& c = *connection_;
    c.requireOpen("waiting for new mail");
    c.state.messageCount = c.imap->imap_selection_info->sel_exists;
    if (!c.idle) {
        // Without IDLE nothing is sent, yet the session counts as waiting, so callers keep the
        // same order of calls on every server; stopIdle then asks with NOOP.
        c.idling = true;
        return;
    }
    const BrokenPipeGuard guard;
    c.check(mailimap_idle(c.imap), ImapFailure::Protocol, "IDLE");
    // Set only after the server has accepted IDLE; if it refuses, the session stays free for other
    // commands.
    c.idling = true;
}

// Gives a descriptor to wait on only during a real IDLE on a standing connection. A result of -1
// means there is nothing to watch, and the caller has to wait by time instead.
int ImapSession::idleSocket() const
{
    const Connection& c = *connection_;
    if (!c.idling || !c.idle || c.lost)
        return -1;
    return mailimap_idle_get_fd(c.imap);
}

bool ImapSession::changeWaiting() const
{
    const Connection& c = *connection_;
    if (!c.idling || c.lost)
        return false;
    // Bytes libetpan read along with IDLE's go-ahead wait in its buffer, not on the socket.
    return c.newMail || (c.idle && c.imap->imap_stream != nullptr && c.imap->imap_stream->read_buffer_len > 0);
}

bool ImapSession::stopIdle()
{
    Connection& c = *connection_;
    if (!c.idling) {
        c.requireOpen("ending IDLE");
        return false;
    }
    c.idling = false;
    const BrokenPipeGuard guard;
    mailimap_selection_info* selected = c.imap->imap_selection_info;
    if (c.idle) {
        c.check(mailimap_idle_done(c.imap), ImapFailure::Protocol, "the end of IDLE");
    } else {
        selected->sel_has_exists = 0;
        selected->sel_has_recent = 0;
        c.check(mailimap_noop(c.imap), ImapFailure::Protocol, "NOOP");
    }
    const clist* expunged = c.imap->imap_response_info != nullptr ? c.imap->imap_response_info->rsp_expunged : nullptr;
    c.watchSelection(0);
    const bool changed = c.newMail || selected->sel_has_exists || selected->sel_has_recent ||
                         selected->sel_exists != c.state.messageCount ||
                         (expunged != nullptr && clist_count(expunged) > 0);
    c.newMail = false;
    c.state.messageCount = selected->sel_exists;
    if (selected->sel_uidnext != 0)
        c.state.uidNext = selected->sel_uidnext;
    return changed;
}

MailboxDescription ImapSession::describe()
{
    Connection& c = *connection_;
    c.requireOpen("describing the mailbox");
    std::optional<std::string> found = c.trash;
    if (!found) {
        const BrokenPipeGuard guard;
        found = c.findTrash();
    }
    return {c.server,
            c.address.security,
            c.address.mailbox,
            c.state.messageCount,
            found ? mailboxNameFromImap(*found) : std::string(kTrashName),
            found.has_value(),
            c.move,
            c.idle};
}

} // namespace quellix::imap
