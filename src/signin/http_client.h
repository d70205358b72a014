// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quellix::signin {

// How long one request may take in all, and how large an answer's body may be; a longer wait
// or a larger body fails the request.
struct HttpBounds {
    std::chrono::seconds timeout = std::chrono::seconds(30);
    std::size_t bodyLimit = std::size_t{1} << 20;
};

// An answer as the server sent it, whatever its status: a redirect is given back, not followed.
struct HttpAnswer {
    long status = 0;
    std::string body;
};

// The same for an answer that holds secrets (a token endpoint's): its body is read straight
// into a secret's pages.
struct SecretHttpAnswer {
    long status = 0;
    text::SecretText body;
};

// One request over HTTPS, checked against the system's certificate authorities and the
// address's host name, or over plain HTTP to a loopback host only (127.0.0.0/8, ::1,
// localhost); any other address is refused before anything connects. Each request is a
// connection of its own. Throws OAuthError (Unreachable) with a message that names the host
// and never holds what was sent.
HttpAnswer httpGet(std::string_view address, const HttpBounds& bounds = {});

// POSTs `form` (application/x-www-form-urlencoded, already encoded) to `address`.
SecretHttpAnswer httpPostForm(std::string_view address, const text::SecretText& form, const HttpBounds& bounds = {});

// The host that `address` names, as messages name it; empty for an address that is none.
std::string addressHost(std::string_view address);

} // namespace quellix::signin
