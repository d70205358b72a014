// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/mailbox_name.h"

#include "imap/charset_conversion.h"

#include <cerrno>
#include <iconv.h>

namespace quellix::imap {
namespace {

// glibc's iconv knows IMAP's modified UTF-7 under this name.
constexpr const char* kImapUtf7 = "UTF-7-IMAP";

bool plainAscii(std::string_view name)
{
    for (const char c : name)
        if (c < 0x20 || c > 0x7E || c == '&')
            return false;
    return true;
}

} // namespace

std::optional<std::string> mailboxNameToImap(std::string_view name)
{
    if (plainAscii(name))
        return std::string(name);
    const iconv_t converter = ::iconv_open(kImapUtf7, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // A lone character outside printable ASCII takes the most room: one byte of UTF-8 (a
    // control character) becomes "&", three characters of base64 and "-".
    std::string out(name.size() * 5 + 8, '\0');
    char* in = const_cast<char*>(name.data());
    std::size_t inLeft = name.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    const bool converted = ::iconv(converter, &in, &inLeft, &outPos, &outLeft) != static_cast<std::size_t>(-1) &&
                           ::iconv(converter, nullptr, nullptr, &outPos, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!converted)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(outPos - out.data()));
    return out;
}

std::string mailboxNameFromImap(std::string_view name)
{
    if (name.find('&') == std::string_view::npos)
        return std::string(name);
    return convertToUtf8(name, kImapUtf7);
}

} // namespace quellix::imap
