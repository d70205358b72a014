// SPDX-License-Identifier: GPL-3.0-or-later
// A message's title and sender from arbitrary Subject and From fields, and the decoding under
// them: libetpan and iconv read whatever a sender wrote, and the results never hold markup a
// page would not, nor lose a byte that was not encoded.
#include "fuzz/fuzz_check.h"
#include "imap/charset_conversion.h"
#include "imap/encoded_words.h"
#include "imap/header_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quellix::fuzz::require;

namespace {

// '<' and '>' only as the page writes them, and every '&' the start of an entity.
void requirePageText(std::string_view text)
{
    require(text.find_first_of("<>") == std::string_view::npos, "no raw '<' or '>'");
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::string_view rest = text.substr(at);
        require(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"),
                "every '&' begins &amp;, &lt; or &gt;");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view field(reinterpret_cast<const char*>(data), size);

    const std::string title = quellix::imap::titleFromSubject(field);
    requirePageText(title);
    require(title.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos, "a title has no A-Z");
    requirePageText(quellix::imap::senderFromFrom(field));

    if (field.find("=?") == std::string_view::npos)
        require(quellix::imap::decodeEncodedWords(field) == field, "text without encoded words stays as it is");
    require(quellix::imap::convertToUtf8(field, "utf-8") == field, "UTF-8 keeps every byte");
    require(quellix::imap::convertToUtf8(field, "windows-1252").size() >= field.size(),
            "a conversion from Windows-1252 drops no byte");
    return 0;
}
