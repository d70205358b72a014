// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::imap {

// The host as the resolver and TLS name it: an IPv6 address written in brackets ("[::1]", as
// in a URL) without them; any other host as it is.
inline std::string bareHost(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

} // namespace quellix::imap
