// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/classic_controls.h"

#include "mailpage/marker_search.h"
#include "text/ascii_case.h"

#include <cctype>
#include <string>

namespace quellix::mailpage {
namespace {

bool isNameByte(char c) noexcept
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.';
}

// Whether an attribute `id` of the value `id` stands in the text.
bool namesElementId(std::string_view text, std::string_view id)
{
    for (const std::string_view quote : {std::string_view(), std::string_view("\""), std::string_view("'")}) {
        std::string marker = "id=";
        marker += quote;
        marker += text::lowerAscii(id);
        marker += quote;
        for (std::size_t at = detail::findMarker(text, 0, marker, true); at != std::string_view::npos;
             at = detail::findMarker(text, at + 1, marker, true)) {
            const std::size_t end = at + marker.size();
            // Not the end of another attribute's name ("data-id="), nor the start of a longer id.
            const bool ownAttribute = at > 0 && !isNameByte(text[at - 1]);
            const bool wholeValue = !quote.empty() || end == text.size() || !isNameByte(text[end]);
            if (ownAttribute && wholeValue)
                return true;
        }
    }
    return false;
}

} // namespace

bool hasInboxControls(std::string_view pageText, const InboxLayout& layout)
{
    return namesElementId(pageText, layout.deleteControlId) || namesElementId(pageText, layout.checkMailControlId);
}

} // namespace quellix::mailpage
