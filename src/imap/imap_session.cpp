// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/imap_session.h"

#include "imap/bare_host.h"
#include "imap/broken_pipe_guard.h"
#include "imap/certificate_check.h"
#include "imap/guarded_stream.h"
#include "imap/mailbox_name.h"
#include "imap/tcp_connect.h"
#include "imap/tls_stream.h"
#include "text/ascii_case.h"

#include <libetpan/libetpan.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace quellix::imap {

ImapError::ImapError(ImapFailure failure, const std::string& message) : std::runtime_error(message), failure_(failure)
{
}

UntrustedCertificate::UntrustedCertificate(const std::string& message, std::string fingerprint)
    : ImapError(ImapFailure::Certificate, message), fingerprint_(std::move(fingerprint))
{
}

namespace {

// The name a server without a mailbox flagged \Trash keeps its deleted mail in, and the one
// made when there is none.
constexpr const char* kTrashName = "Trash";

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* object) const { Free(object); }
};

using SetPointer = std::unique_ptr<mailimap_set, Freer<mailimap_set, mailimap_set_free>>;
using FetchTypePointer = std::unique_ptr<mailimap_fetch_type, Freer<mailimap_fetch_type, mailimap_fetch_type_free>>;
using FieldsPointer = std::unique_ptr<mailimf_fields, Freer<mailimf_fields, mailimf_fields_free>>;
using StorePointer =
    std::unique_ptr<mailimap_store_att_flags, Freer<mailimap_store_att_flags, mailimap_store_att_flags_free>>;

struct ListFreer {
    void (*free)(clist*);
    void operator()(clist* list) const
    {
        if (list != nullptr)
            free(list);
    }
};

using ResultList = std::unique_ptr<clist, ListFreer>;

// Errors after which the connection cannot carry another command: the stream broke or timed
// out, the server said BYE, or its answer could not be read.
bool breaksConnection(int code)
{
    return code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_FATAL || code == MAILIMAP_ERROR_PARSE
           || code == MAILIMAP_ERROR_BAD_STATE || code == MAILIMAP_ERROR_CONNECTION_REFUSED
           || code == MAILIMAP_ERROR_MEMORY;
}

// Ranges of UIDs in one command: at most 22 bytes each ("4294967294:4294967295,"), so that a
// command stays within the 8,192 bytes of a line every server has to take.
constexpr std::size_t kRangesPerCommand = 300;

// The UIDs as few ranges as they make, each once, in sets for one command each.
std::vector<SetPointer> uidSets(std::span<const std::uint32_t> uids)
{
    std::vector<std::uint32_t> sorted(uids.begin(), uids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<SetPointer> sets;
    std::size_t ranges = kRangesPerCommand;
    for (std::size_t first = 0; first < sorted.size();) {
        std::size_t last = first;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1)
            ++last;
        if (ranges == kRangesPerCommand) {
            sets.emplace_back(mailimap_set_new_empty());
            ranges = 0;
        }
        mailimap_set_add_interval(sets.back().get(), sorted[first], sorted[last]);
        ++ranges;
        first = last + 1;
    }
    return sets;
}

// The Subject and From fields' values of a header block as the server sent them.
void readHeaderFields(const char* block, std::size_t length, FetchedHeader& header)
{
    std::size_t index = 0;
    mailimf_fields* parsed = nullptr;
    if (mailimf_optional_fields_parse(block, length, &index, &parsed) != MAILIMF_NO_ERROR)
        return;
    const FieldsPointer fields(parsed);
    for (clistiter* item = clist_begin(fields->fld_list); item != nullptr; item = clist_next(item)) {
        const auto* field = static_cast<mailimf_field*>(clist_content(item));
        const mailimf_optional_field* optional = field->fld_data.fld_optional_field;
        if (field->fld_type != MAILIMF_FIELD_OPTIONAL_FIELD || optional == nullptr)
            continue;
        // The first of each counts, as a mail program shows it.
        if (text::equalsIgnoringAsciiCase(optional->fld_name, "Subject") && header.subject.empty())
            header.subject = optional->fld_value;
        else if (text::equalsIgnoringAsciiCase(optional->fld_name, "From") && header.from.empty())
            header.from = optional->fld_value;
    }
}

bool hasFlag(const mailimap_mailbox_list& mailbox, const char* flag)
{
    if (mailbox.mb_flag == nullptr || mailbox.mb_flag->mbf_oflags == nullptr)
        return false;
    for (clistiter* item = clist_begin(mailbox.mb_flag->mbf_oflags); item != nullptr; item = clist_next(item)) {
        const auto* oflag = static_cast<mailimap_mbx_list_oflag*>(clist_content(item));
        if (oflag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && oflag->of_flag_ext != nullptr
            && text::equalsIgnoringAsciiCase(oflag->of_flag_ext, flag))
            return true;
    }
    return false;
}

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

const char* securityName(Security security)
{
    switch (security) {
    case Security::Tls:
        return "TLS";
    case Security::StartTls:
        return "STARTTLS";
    case Security::Plain:
        return "no encryption (this computer only)";
    }
    return "";
}

} // namespace

struct ImapSession::Connection {
    explicit Connection(const SessionOptions& options)
        : address(options.address),
          server(address.host + ":" + std::to_string(address.port)),
          tlsName(bareHost(address.host)),
          timeout(std::max<std::chrono::milliseconds>(options.timeout, std::chrono::milliseconds(1))),
          streamGuard(timeout),
          imap(mailimap_new(0, nullptr))
    {
        if (imap == nullptr)
            throw ImapError(ImapFailure::Connect, "No memory for a connection to " + server + ".");
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ~Connection()
    {
        const BrokenPipeGuard guard;
        if (lost && imap->imap_stream != nullptr) {
            // Nothing more goes over a connection that broke, timed out or is not trusted.
            mailstream_close(imap->imap_stream);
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
        if (code == MAILIMAP_NO_ERROR || code == MAILIMAP_NO_ERROR_AUTHENTICATED
            || code == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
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

    void requireOpen(const char* what) const
    {
        if (lost)
            throw ImapError(ImapFailure::Lost,
                            "The connection to " + server + " was lost earlier; it cannot be used for " + what + ".");
        if (idling)
            throw ImapError(ImapFailure::Protocol, "The session with " + server + " is waiting in IDLE; " + what +
                                                       " has to wait for stopIdle().");
    }

    void open(const text::SecretText& password, const std::string& acceptedFingerprint,
              const std::function<void(int)>& socketOpened)
    {
        try {
            requireUsable(address);
        } catch (const AddressError& error) {
            throw ImapError(ImapFailure::Connect, sentence("No connection to " + server + ": " + error.what()));
        }
        mailimap_set_timeout(imap, timeoutSeconds());
        const BrokenPipeGuard guard;
        const TcpConnect tcp = connectTcp(address.host, address.port, timeout);
        if (tcp.socket < 0)
            throw ImapError(ImapFailure::Connect, "Could not reach the mail server " + server + ": " + tcp.failure + ".");
        if (socketOpened)
            socketOpened(tcp.socket);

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

        // The password goes only over the connection checked above.
        const int login = mailimap_login(imap, address.user.c_str(), password.c_str());
        // libetpan wrote the password into the stream's write buffer, where it would stay
        // until longer commands overwrite it.
        if (mailstream* written = imap->imap_stream; written != nullptr && written->write_buffer != nullptr)
            ::explicit_bzero(written->write_buffer, written->buffer_max_size);
        check(login, ImapFailure::Login, "the login of " + address.user);
        // What the server can do after the login may differ from what it said before.
        readCapabilities();
        select();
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
        return ImapError(ImapFailure::Tls,
                         "TLS could not be set up with " + server + where + ": " + tls.failure + ".");
    }

    void checkCertificate(mailstream* stream, const std::string& acceptedFingerprint)
    {
        std::vector<std::string> chain;
        if (carray* certificates = mailstream_get_certificate_chain(stream)) {
            for (unsigned n = 0; n < carray_count(certificates); ++n) {
                const auto* der = static_cast<MMAPString*>(carray_get(certificates, n));
                chain.emplace_back(der->str, der->len);
            }
            mailstream_certificate_chain_free(certificates);
        }
        const CertificateVerdict verdict = checkCertificateChain(chain, address.host);
        if (verdict.trusted || (!verdict.fingerprint.empty() && verdict.fingerprint == acceptedFingerprint))
            return;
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
        mailimap_capability_data_free(capabilities);
        move = mailimap_has_extension(imap, const_cast<char*>("MOVE")) != 0;
        idle = mailimap_has_idle(imap) != 0;
        uidplus = mailimap_has_extension(imap, const_cast<char*>("UIDPLUS")) != 0;
    }

    void select()
    {
        const std::optional<std::string> name = mailboxNameToImap(address.mailbox);
        if (!name)
            throw ImapError(ImapFailure::Mailbox, "The mailbox name \"" + address.mailbox +
                                                      "\" is not valid UTF-8, so it cannot be asked of " + server + ".");
        check(mailimap_select(imap, name->c_str()), ImapFailure::Mailbox,
              "to open the mailbox \"" + address.mailbox + "\"");
        const mailimap_selection_info* selected = imap->imap_selection_info;
        if (selected->sel_perm != MAILIMAP_MAILBOX_READWRITE)
            throw ImapError(ImapFailure::Mailbox, server + " opened the mailbox \"" + address.mailbox +
                                                      "\" read-only, so no message could be removed from it.");
        state = {selected->sel_uidvalidity, selected->sel_uidnext, selected->sel_exists};
    }

    // The mailbox flagged \Trash, else one named "Trash"; nothing when there is neither.
    std::optional<std::string> findTrash()
    {
        clist* found = nullptr;
        check(mailimap_list(imap, "", "*", &found), ImapFailure::Mailbox, "to list the mailboxes");
        const ResultList mailboxes(found, ListFreer{mailimap_list_result_free});
        std::optional<std::string> named;
        for (clistiter* item = clist_begin(mailboxes.get()); item != nullptr; item = clist_next(item)) {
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
    // The Trash's name as IMAP carries it, once known.
    std::optional<std::string> trash;
    bool lost = false;
    bool idling = false;
    bool move = false;
    bool idle = false;
    bool uidplus = false;
};

ImapSession::ImapSession(const SessionOptions& options) : connection_(std::make_unique<Connection>(options))
{
    connection_->open(options.password, options.acceptedFingerprint, options.socketOpened);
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
    std::vector<FetchedHeader> headers;
    if (aboveUid == UINT32_MAX)
        return headers;
    const BrokenPipeGuard guard;

    clist* names = clist_new();
    for (const char* name : {"SUBJECT", "FROM"})
        clist_append(names, strdup(name));
    FetchTypePointer fetchType(mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(fetchType.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(
        fetchType.get(), mailimap_fetch_att_new_body_peek_section(
                             mailimap_section_new_header_fields(mailimap_header_list_new(names))));
    // 0 stands for "*": every message from aboveUid + 1 on.
    const SetPointer set(mailimap_set_new_interval(aboveUid + 1, 0));
    clist* fetched = nullptr;
    c.check(mailimap_uid_fetch(c.imap, set.get(), fetchType.get(), &fetched), ImapFailure::Protocol,
            "to read the messages' headers");
    const ResultList messages(fetched, ListFreer{mailimap_fetch_list_free});

    headers.reserve(static_cast<std::size_t>(clist_count(messages.get())));
    for (clistiter* item = clist_begin(messages.get()); item != nullptr; item = clist_next(item)) {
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
            } else if (value->att_type == MAILIMAP_MSG_ATT_BODY_SECTION
                       && value->att_data.att_body_section->sec_body_part != nullptr) {
                hasFields = true;
                readHeaderFields(value->att_data.att_body_section->sec_body_part,
                                 value->att_data.att_body_section->sec_length, header);
            }
        }
        // "N:*" always takes in the highest message, even at or below N; and a FETCH the server
        // sends of its own accord (a flag changed elsewhere) carries no header fields.
        if (hasFields && header.uid > aboveUid)
            headers.push_back(std::move(header));
    }
    std::sort(headers.begin(), headers.end(),
              [](const FetchedHeader& a, const FetchedHeader& b) { return a.uid > b.uid; });
    return headers;
}

std::string ImapSession::trashMailbox()
{
    Connection& c = *connection_;
    c.requireOpen("finding the Trash");
    if (c.trash)
        return mailboxNameFromImap(*c.trash);
    const BrokenPipeGuard guard;
    std::optional<std::string> found = c.findTrash();
    if (!found) {
        c.check(mailimap_create(c.imap, kTrashName), ImapFailure::Mailbox,
                std::string("to create the mailbox \"") + kTrashName + "\"");
        found = kTrashName;
    }
    c.trash = found;
    return mailboxNameFromImap(*found);
}

TrashMove ImapSession::moveToTrash(std::span<const std::uint32_t> uids)
{
    Connection& c = *connection_;
    c.requireOpen("moving messages to the Trash");
    TrashMove result{trashMailbox(), c.move};
    const std::string& trash = *c.trash;
    const BrokenPipeGuard guard;
    const std::string where = "to move messages to \"" + result.trashMailbox + "\"";
    for (const SetPointer& set : uidSets(uids)) {
        if (c.move) {
            c.check(mailimap_uid_move(c.imap, set.get(), trash.c_str()), ImapFailure::Protocol, where);
            continue;
        }
        // Each step leaves every message somewhere: copied first, then marked, then removed
        // from this mailbox by UID, so that no other message marked \Deleted goes with them.
        c.check(mailimap_uid_copy(c.imap, set.get(), trash.c_str()), ImapFailure::Protocol,
                "to copy messages to \"" + result.trashMailbox + "\"");
        mailimap_flag_list* flags = mailimap_flag_list_new_empty();
        mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
        const StorePointer deleted(mailimap_store_att_flags_new_add_flags_silent(flags));
        c.check(mailimap_uid_store(c.imap, set.get(), deleted.get()), ImapFailure::Protocol,
                "to mark the copied messages deleted");
        if (c.uidplus)
            c.check(mailimap_uid_expunge(c.imap, set.get()), ImapFailure::Protocol, "to remove the copied messages");
    }
    return result;
}

void ImapSession::startIdle()
{
    Connection& c = *connection_;
    c.requireOpen("waiting for new mail");
    c.state.messageCount = c.imap->imap_selection_info->sel_exists;
    if (!c.idle) {
        c.idling = true;
        return;
    }
    const BrokenPipeGuard guard;
    c.check(mailimap_idle(c.imap), ImapFailure::Protocol, "IDLE");
    c.idling = true;
}

int ImapSession::idleSocket() const
{
    const Connection& c = *connection_;
    if (!c.idling || !c.idle || c.lost)
        return -1;
    return mailimap_idle_get_fd(c.imap);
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
    const clist* expunged =
        c.imap->imap_response_info != nullptr ? c.imap->imap_response_info->rsp_expunged : nullptr;
    const bool changed = selected->sel_has_exists || selected->sel_has_recent
                         || selected->sel_exists != c.state.messageCount
                         || (expunged != nullptr && clist_count(expunged) > 0);
    c.state.messageCount = selected->sel_exists;
    if (selected->sel_uidnext != 0)
        c.state.uidNext = selected->sel_uidnext;
    return changed;
}

std::string ImapSession::describe()
{
    Connection& c = *connection_;
    c.requireOpen("describing the mailbox");
    std::string trash;
    if (c.trash) {
        trash = "\"" + mailboxNameFromImap(*c.trash) + "\"";
    } else {
        const BrokenPipeGuard guard;
        const std::optional<std::string> found = c.findTrash();
        trash = found ? "\"" + mailboxNameFromImap(*found) + "\"" : std::string("none yet; \"") + kTrashName +
                                                   "\" will be created when the first message is removed";
    }
    std::string text = "Server: " + c.server + ", " + securityName(c.address.security) + "\n";
    text += "Mailbox \"" + c.address.mailbox + "\": " + std::to_string(c.state.messageCount) +
            (c.state.messageCount == 1 ? " message\n" : " messages\n");
    text += "Trash: " + trash + "\n";
    text += std::string("Moving to the Trash: ") +
            (c.move ? "in one step (MOVE)\n" : "copy, then remove (the server has no MOVE)\n");
    text += std::string("New mail: ") +
            (c.idle ? "reported at once (IDLE)\n" : "found by asking now and then (the server has no IDLE)\n");
    return text;
}

} // namespace quellix::imap
