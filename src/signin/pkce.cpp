// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/pkce.h"

#include "text/base64.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string.h>
#include <system_error>

namespace quellix::signin {

namespace {

// `size` bytes at `bytes` appended to `out` in base64url without padding.
template <typename Text>
void appendBase64Url(Text& out, const unsigned char* bytes, std::size_t size)
{
    text::appendBase64(std::string_view(reinterpret_cast<const char*>(bytes), size), out,
                       text::Base64Form::UrlWithoutPadding);
}

} // namespace

// Three bytes make exactly four base64 characters, so the groups encoded one by one join into the
// same text as one encoding of the whole. For 32 bytes that is ten groups of 3 (40 characters) and
// a last one of 2 (3 characters): 43.
text::SecretText randomBase64Url(std::size_t bytes)
{
    text::SecretText text;
    // A few bytes at a time, so that the random bytes themselves never sit in memory whole.
    std::array<unsigned char, 3> group{};
    for (std::size_t done = 0; done < bytes; done += group.size()) {
        const std::size_t wanted = std::min(group.size(), bytes - done);
        for (std::size_t got = 0; got < wanted;) {
            // The kernel may give fewer bytes than asked, or be interrupted by a signal, so the
            // loop asks for the rest from `got` on until the group is full.
            const ssize_t read = ::getrandom(group.data() + got, wanted - got, 0);
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                ::explicit_bzero(group.data(), group.size());
                throw std::system_error(errno, std::generic_category(), "no random bytes for the sign-in");
            }
            got += static_cast<std::size_t>(read);
        }
        appendBase64Url(text, group.data(), wanted);
    }
    ::explicit_bzero(group.data(), group.size());
    return text;
}

std::string s256Challenge(std::string_view verifier)
{
    std::array<unsigned char, 32> digest{};
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, verifier.data(), verifier.size(), digest.data()) != 0)
        throw std::runtime_error("SHA-256 is not available for the sign-in");
    std::string challenge;
    appendBase64Url(challenge, digest.data(), digest.size());
    return challenge;
}

Pkce newPkce()
{
    Pkce pkce;
    pkce.verifier = randomBase64Url(32);
    // The hash is taken over the verifier's 43 characters, not over the 32 random bytes behind
    // them, since the text is what the provider is sent and hashes to compare.
    pkce.challenge = s256Challenge(pkce.verifier.view());
    return pkce;
}

} // namespace quellix::signin
