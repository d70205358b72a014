// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/autoconfig_document.h"

#include "signin/mail_domain.h"
#include "text/ascii_case.h"
#include "text/surrounding_blanks.h"

#include <expat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quellix::signin {
namespace {

// The search resumes behind the inserted value, so a value that itself contains the placeholder is
// not replaced again and the loop ends.
std::string replaced(std::string text, std::string_view placeholder, std::string_view value)
{
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The elements of an IMAP server whose text is read.
bool isServerField(std::string_view name)
{
    return name == "hostname" || name == "port" || name == "socketType" || name == "username" ||
           name == "authentication";
}

// One reading of a document with expat. The handlers never throw through the C library: the
// first fault is kept and the parser stopped.
class DocumentReading {
public:
    DocumentReading(XML_Parser parser, std::string_view emailAddress) : parser_(parser), emailAddress_(emailAddress)
    {
        const std::size_t at = emailAddress.rfind('@');
        localPart_ = emailAddress.substr(0, at);
        domain_ = at == std::string_view::npos ? std::string_view() : emailAddress.substr(at + 1);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &DocumentReading::onStart, &DocumentReading::onEnd);
        XML_SetCharacterDataHandler(parser, &DocumentReading::onText);
        XML_SetStartDoctypeDeclHandler(parser, &DocumentReading::onDoctype);
    }

    AutoconfigServer read(std::string_view document)
    {
        // The document goes in as one final piece, so an element left open at its end is an error.
        // The cast to int holds because readAutoconfig has already refused anything above 128 KiB.
        const bool parsed = XML_Parse(parser_, document.data(), static_cast<int>(document.size()), XML_TRUE) ==
                            XML_STATUS_OK;
        // Looked at before the parser's result: stopping the parser makes XML_Parse fail too, and
        // its general "aborted" error would hide the real reason.
        if (!fault_.empty())
            throw AutoconfigError(fault_);
        if (!parsed)
            throw AutoconfigError("not well-formed XML: " + std::string(XML_ErrorString(XML_GetErrorCode(parser_))) +
                                  " on line " + std::to_string(XML_GetCurrentLineNumber(parser_)));
        // Comes after both error checks, so a document that breaks off or is malformed behind a
        // usable server is still refused as a whole.
        if (chosen_)
            return *chosen_;
        if (!passedOver_.empty())
            throw AutoconfigError("the document offers IMAP only without TLS, to " + passedOver_);
        throw AutoconfigError("the document names no IMAP server");
    }

private:
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<DocumentReading*>(self)->start(name, attributes);
    }
    static void onEnd(void* self, const XML_Char*) { static_cast<DocumentReading*>(self)->end(); }
    static void onText(void* self, const XML_Char* text, int length)
    {
        // Expat may deliver the text of one element in several pieces, so they are appended. Text
        // outside a field being read is dropped.
        auto* reading = static_cast<DocumentReading*>(self);
        if (reading->field_ != nullptr)
            reading->field_->append(text, static_cast<std::size_t>(length));
    }
    // A document type declaration could define entities, the way to make a small document
    // grow without bound; an autoconfiguration document has no use for one.
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<DocumentReading*>(self)->fail("the document holds a document type declaration");
    }

    // The first reason wins. When both host name and port are missing, finishServer reports two
    // faults and the user is told of the host name. The stop is final; the parser cannot be
    // resumed.
    void fail(std::string reason)
    {
        if (fault_.empty())
            fault_ = std::move(reason);
        XML_StopParser(parser_, XML_FALSE);
    }

    // Expat passes names and values alternately, ended by a null pointer. An absent attribute
    // gives the same empty view as an empty one.
    static std::string_view attribute(const XML_Char** attributes, std::string_view name)
    {
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
            if (name == pair[0])
                return pair[1];
        }
        return {};
    }

    void start(std::string_view name, const XML_Char** attributes)
    {
        if (open_.empty() && name != "clientConfig")
            return fail("the document is no autoconfiguration (<clientConfig>) but <" + std::string(name) + ">");
        // Fields hold text only. This also keeps field_ valid: no further field can be added to
        // the vectors while it points into one of them.
        if (field_ != nullptr)
            return fail("<" + open_.back() + "> of the IMAP server holds an element");
        // Only direct children of the server count. With <clientConfig> and <emailProvider> open,
        // serverDepth_ is 2; <incomingServer> makes three open elements, so a field starts when
        // open_ holds 3. A repeated element gets an entry of its own, which lets one() notice it.
        if (inServer_ && open_.size() == serverDepth_ + 1 && isServerField(name))
            field_ = &fields_[std::string(name)].emplace_back();
        // The root needs no check here, as any root but <clientConfig> has already failed.
        const bool providersServer = open_.size() == 2 && open_[1] == "emailProvider" && name == "incomingServer";
        // Once a server is chosen, later ones are not collected, so their fields are not checked.
        // A server that was passed over leaves chosen_ empty, and the next one gets its turn.
        if (!chosen_ && !inServer_ && providersServer && attribute(attributes, "type") == "imap") {
            inServer_ = true;
            serverDepth_ = open_.size();
            fields_.clear();
        }
        open_.emplace_back(name);
    }

    void end()
    {
        open_.pop_back();
        field_ = nullptr;
        // The closing tag of the server itself brings the depth back to where it started; the
        // closing tags of its fields leave it one higher.
        if (inServer_ && open_.size() == serverDepth_) {
            inServer_ = false;
            finishServer();
        }
    }

    // The one value of a field the server must give; nullopt once the reading failed.
    std::optional<std::string> one(const std::string& name, bool required)
    {
        // A missing optional field gives an empty string, not nullopt, so the caller can take
        // nullopt as a failure already reported. A repeated field fails even when it is optional.
        const auto found = fields_.find(name);
        if (found == fields_.end()) {
            if (required)
                fail("the IMAP server has no <" + name + ">");
            return required ? std::nullopt : std::optional<std::string>(std::string());
        }
        if (found->second.size() > 1) {
            fail("the IMAP server gives <" + name + "> twice");
            return std::nullopt;
        }
        return std::string(text::withoutSurroundingBlanks(found->second.front()));
    }

    std::string withAddressParts(std::string text) const
    {
        text = replaced(std::move(text), "%EMAILADDRESS%", emailAddress_);
        text = replaced(std::move(text), "%EMAILLOCALPART%", localPart_);
        return replaced(std::move(text), "%EMAILDOMAIN%", domain_);
    }

    // Faults are reported before the TLS check, so a server without TLS that has a bad port
    // refuses the whole document instead of being passed over.
    void finishServer()
    {
        const std::optional<std::string> host = one("hostname", true);
        const std::optional<std::string> port = one("port", true);
        const std::optional<std::string> socketType = one("socketType", true);
        const std::optional<std::string> user = one("username", false);
        if (!host || !port || !socketType || !user)
            return;
        AutoconfigServer server;
        server.host = withAddressParts(*host);
        if (!isDomainName(server.host))
            return fail("the IMAP server's <hostname> \"" + server.host + "\" is no host name");
        // At most five digits keeps std::stoi from overflowing or throwing: "00993" gives 993,
        // while "99999" is converted and then refused by the range check.
        const bool digits = !port->empty() && port->size() <= 5 &&
                            std::all_of(port->begin(), port->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(*port) < 1 || std::stoi(*port) > 65535)
            return fail("the IMAP server's <port> \"" + *port + "\" is no port from 1 to 65535");
        server.port = static_cast<std::uint16_t>(std::stoi(*port));
        if (text::equalsIgnoringAsciiCase(*socketType, "SSL"))
            server.security = imap::Security::Tls;
        else if (text::equalsIgnoringAsciiCase(*socketType, "STARTTLS"))
            server.security = imap::Security::StartTls;
        else if (text::equalsIgnoringAsciiCase(*socketType, "plain"))
            server.security = imap::Security::Plain;
        else
            return fail("the IMAP server's <socketType> \"" + *socketType + "\" is not SSL, STARTTLS or plain");
        server.user = withAddressParts(*user);
        // Unlike the other fields, <authentication> may be repeated, one element for each method,
        // and one "OAuth2" among them is enough. None at all means a password.
        const auto methods = fields_.find("authentication");
        server.oauth2 = methods != fields_.end() &&
                        std::any_of(methods->second.begin(), methods->second.end(), [](const std::string& method) {
                            return text::equalsIgnoringAsciiCase(text::withoutSurroundingBlanks(method), "OAuth2");
                        });
        // The first host passed over is remembered for the error message, which read() uses only
        // if no later server is chosen.
        if (server.security == imap::Security::Plain && !imap::isLoopbackHost(server.host)) {
            if (passedOver_.empty())
                passedOver_ = server.host;
            return;
        }
        chosen_ = std::move(server);
    }

    XML_Parser parser_;
    std::string_view emailAddress_;
    std::string_view localPart_;
    std::string_view domain_;
    std::string fault_;
    std::vector<std::string> open_;
    bool inServer_ = false;
    // How many elements are open around the IMAP server being read.
    std::size_t serverDepth_ = 0;
    // The values of the current server by element name, in document order; cleared when the next
    // IMAP server starts.
    std::map<std::string, std::vector<std::string>> fields_;
    // The field whose text is being read, or nullptr.
    std::string* field_ = nullptr;
    std::optional<AutoconfigServer> chosen_;
    std::string passedOver_;
};

// Lets a unique_ptr own the parser, so that it is freed when read() throws as well.
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

AutoconfigServer readAutoconfig(std::string_view document, std::string_view emailAddress)
{
    // Checked ahead of the parser, so that a blank document gets a plain reason instead of an XML
    // error.
    if (text::withoutSurroundingBlanks(document).empty())
        throw AutoconfigError("the document is empty");
    if (document.size() > kAutoconfigMaxBytes)
        throw AutoconfigError("the document is larger than 128 KiB");
    // XML_Parser is itself a pointer type, so the pointer is taken off for unique_ptr. The null
    // encoding leaves the choice to the document's own declaration.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        throw std::bad_alloc();
    DocumentReading reading(parser.get(), emailAddress);
    return reading.read(document);
}

} // namespace quellix::signin
