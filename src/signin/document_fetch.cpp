// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/document_fetch.h"

#include "signin/autoconfig_document.h"
#include "signin/http_client.h"
#include "signin/oauth_error.h"

#include <utility>

namespace quellix::signin {

std::optional<std::string> fetchDocument(const std::string& url)
{
    // Two addresses are asked in turn while the user waits to see the account filled in.
    const HttpBounds bounds{std::chrono::seconds(15), kAutoconfigMaxBytes};
    try {
        HttpAnswer answer = httpGet(url, bounds);
        if (answer.status != 200)
            return std::nullopt;
        return std::move(answer.body);
    } catch (const OAuthError&) {
        return std::nullopt;
    }
}

} // namespace quellix::signin
