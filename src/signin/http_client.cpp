// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/http_client.h"

#include "imap/account_address.h"
#include "signin/oauth_error.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quellix::signin {

namespace {

// These deleters hand libcurl's objects back through the matching libcurl call on each way out,
// exceptions included.
struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

using Url = std::unique_ptr<CURLU, UrlDeleter>;

// libcurl's global state, made once for the whole program, whichever thread asks first.
void initialiseCurl()
{
    // The outcome is kept as well: after a failed start, later requests throw the same error
    // without trying again.
    static std::once_flag once;
    static CURLcode initialised = CURLE_OK;
    std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initialised != CURLE_OK)
        throw OAuthError(OAuthError::Kind::Unreachable,
                         std::string("the HTTP library could not start: ") + curl_easy_strerror(initialised));
}

// Gives an empty string when the address lacks the part. libcurl allocates the text, so it is
// copied out and then released with curl_free.
std::string urlPart(CURLU* url, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK)
        return {};
    const std::unique_ptr<char, CurlTextDeleter> owned(value);
    return value;
}

// An empty pointer means the address could not be parsed. No flag asks libcurl to fill in a
// scheme, so an address without one, such as "example.com/x", is refused.
Url parsedUrl(std::string_view address)
{
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK)
        return {};
    return url;
}

OAuthError unreachable(const std::string& message)
{
    return OAuthError(OAuthError::Kind::Unreachable, message);
}

// Where an answer's body goes, and the bound it keeps to.
template <typename Body>
struct BodySink {
    // Body needs only size() and push_back(), which lets one sink serve both the plain and the
    // secret answer.
    Body& body;
    std::size_t limit;
    bool tooLarge = false;

    static std::size_t write(char* bytes, std::size_t size, std::size_t count, void* self)
    {
        auto& sink = *static_cast<BodySink*>(self);
        const std::size_t length = size * count;
        // The subtraction cannot wrap, because the body starts empty and never grows past the
        // limit. With a limit of 100 and 90 bytes held, a piece of 10 is taken and a piece of 11
        // is refused whole.
        if (length > sink.limit - sink.body.size()) {
            // Returning fewer bytes than were offered makes libcurl stop with a general write
            // error; the flag tells perform the real cause.
            sink.tooLarge = true;
            return 0;
        }
        for (std::size_t i = 0; i < length; ++i)
            sink.body.push_back(bytes[i]);
        return length;
    }
};

// One request: a GET, or a POST of `form` when it is given. Gives the status; the body went
// into `body`.
template <typename Body>
long perform(std::string_view address, const text::SecretText* form, const HttpBounds& bounds, Body& body)
{
    initialiseCurl();
    const Url url = parsedUrl(address);
    if (!url)
        throw unreachable("\"" + std::string(address) + "\" is no web address");
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const std::string host = urlPart(url.get(), CURLUPART_HOST);
    const bool loopback = imap::isLoopbackHost(host);
    // Plain HTTP is let through only to this computer; any other scheme is refused before a
    // connection is made.
    if (scheme != "https" && !(scheme == "http" && loopback))
        throw unreachable("Quellix asks " + (host.empty() ? std::string("a server") : host) +
                          " over HTTPS only, not at \"" + std::string(address) + "\"");

    // Declared after the parsed address, so it is destroyed first: the handle uses that address by
    // pointer and does not copy it.
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        throw unreachable("no HTTP request to " + host + " could be made");
    CURL* const handle = easy.get();
    char error[CURL_ERROR_SIZE] = {};
    BodySink<Body> sink{body, bounds.bodyLimit};
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(bounds.timeout).count();
    curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
    // Only the address's own scheme, so that nothing the answer says leads elsewhere.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    // A redirect is not followed; its 3xx status goes back to the caller like any other.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // A request to this computer never goes through the user's proxy.
    if (loopback)
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    // Timeouts without SIGALRM: requests run on other threads than the window's.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Bounds the whole request, from the connection to the last byte of the body.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
    // Stops early when the server announces too large a body. The sink's own count covers answers
    // whose length is not announced.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.bodyLimit));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quellix");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &BodySink<Body>::write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    std::unique_ptr<curl_slist, ListDeleter> fields;
    if (form != nullptr) {
        // No "Expect: 100-continue" round trip; token endpoints answer in JSON.
        for (const char* field : {"Expect:", "Accept: application/json"})
            fields.reset(curl_slist_append(fields.release(), field));
        // libcurl keeps only the pointer, so the list must live until the request is done; it is
        // therefore declared outside this block.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, fields.get());
        // Setting the fields is what makes the request a POST. The form is not copied and must
        // stay unchanged until curl_easy_perform returns; its size is given so that libcurl need
        // not look for a terminating zero.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    }

    const CURLcode done = curl_easy_perform(handle);
    // Has to precede the general check, since a stop by the sink comes back as a write error and
    // would read as "could not reach".
    if (sink.tooLarge || done == CURLE_FILESIZE_EXCEEDED)
        throw unreachable(host + " answered with more than " + std::to_string(bounds.bodyLimit / 1024) + " KiB");
    if (done == CURLE_OPERATION_TIMEDOUT)
        throw unreachable(host + " did not answer within " + std::to_string(bounds.timeout.count()) + " s");
    // The error buffer has the more exact text but may be left empty; the general text for the
    // code then takes its place.
    if (done != CURLE_OK)
        throw unreachable("could not reach " + host + ": " + (error[0] != '\0' ? error : curl_easy_strerror(done)));
    // Any HTTP status counts as a success here, 404 and 500 too; judging it is left to the caller.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace

HttpAnswer httpGet(std::string_view address, const HttpBounds& bounds)
{
    HttpAnswer answer;
    answer.status = perform(address, nullptr, bounds, answer.body);
    return answer;
}

// The body is written straight into the secret answer, without a plain string in between.
SecretHttpAnswer httpPostForm(std::string_view address, const text::SecretText& form, const HttpBounds& bounds)
{
    SecretHttpAnswer answer;
    answer.status = perform(address, &form, bounds, answer.body);
    return answer;
}

// Only parses the address and sends nothing; one that cannot be parsed gives an empty string.
std::string addressHost(std::string_view address)
{
    const Url url = parsedUrl(address);
    return url ? urlPart(url.get(), CURLUPART_HOST) : std::string();
}

} // namespace quellix::signin
