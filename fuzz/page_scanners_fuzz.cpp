// SPDX-License-Identifier: GPL-3.0-or-later
// The three page scanners and textAfterLastTag on arbitrary page text: they never throw or
// read outside the text (the sanitizers watch), and what they return comes from the page and
// stays within the scan's budget.
#include "fuzz/fuzz_check.h"
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"
#include "text/ascii_case.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quellix::fuzz::require;

namespace {

bool isBlank(char c)
{
    return c == ' ';
}

void checkTextAfterLastTag(std::string_view fragment)
{
    const std::string_view text = quellix::mailpage::textAfterLastTag(fragment);
    if (fragment.empty()) {
        require(text.empty(), "an empty fragment has no text");
        return;
    }
    // A view into the fragment that runs to its end, less at most one trailing blank.
    const char* fragmentEnd = fragment.data() + fragment.size();
    require(text.data() >= fragment.data() && text.data() + text.size() <= fragmentEnd,
            "the text lies inside the fragment");
    const std::size_t cutOff = static_cast<std::size_t>(fragmentEnd - (text.data() + text.size()));
    require(cutOff == 0 || (cutOff == 1 && isBlank(fragment.back())),
            "the text runs to the fragment's end, less one trailing blank");
    // No ">" in it, except the fragment's own final character.
    const std::size_t tag = text.find('>');
    require(tag == std::string_view::npos || (text.data() + tag == fragmentEnd - 1 && tag + 1 == text.size()),
            "the text holds no '>' before the fragment's final character");
    require(text.data() == fragment.data() || *(text.data() - 1) == '>',
            "the text starts right after a '>' or at the fragment's start");
}

// What the items of one scan weigh against its budget.
std::size_t costOf(const std::vector<std::string>& items)
{
    std::size_t cost = 0;
    for (const std::string& item : items)
        cost += item.size() + quellix::mailpage::detail::kItemOverhead;
    return cost;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string folded = quellix::text::lowerAscii(page);

    const std::vector<std::string> titles = quellix::mailpage::extractTitles(page);
    for (const std::string& title : titles) {
        require(title == quellix::text::lowerAscii(title), "every title is ASCII-lower-cased");
        require(folded.find(title) != std::string::npos, "every title comes from the page");
    }
    const std::vector<std::string> senders = quellix::mailpage::extractSenders(page);
    for (const std::string& sender : senders) {
        require(!sender.empty(), "no sender is empty");
        require(sender.find('<') == std::string::npos, "a sender cell holds no markup");
        require(page.find(sender) != std::string_view::npos, "every sender comes from the page");
    }
    // The same senders, each with its row: a view into the page that begins with a row's start
    // marker and holds that sender's cell.
    const std::vector<quellix::mailpage::SenderInRow> inRows = quellix::mailpage::extractSendersInRows(page);
    require(inRows.size() == senders.size(), "the same senders with their rows");
    for (std::size_t n = 0; n < inRows.size(); ++n) {
        const std::string_view row = inRows[n].row;
        require(inRows[n].sender == senders[n], "the same senders with their rows");
        require(row.data() >= page.data() && row.data() + row.size() <= page.data() + page.size(),
                "a row lies inside the page");
        require(quellix::text::lowerAscii(row.substr(0, 3)) == "<tr", "a row begins with its start marker");
        require(inRows[n].sender.data() > row.data() &&
                    inRows[n].sender.data() + inRows[n].sender.size() <= row.data() + row.size(),
                "a row holds its sender");
    }
    const std::vector<std::string> names = quellix::mailpage::extractContactNames(page);
    for (const std::string& name : names)
        require(page.find(name) != std::string_view::npos, "every contact name comes from the page");
    for (const auto* scanned : {&titles, &senders, &names})
        require(costOf(*scanned) <= quellix::mailpage::detail::scanBudget(page.size()),
                "what a scan returns stays within its budget");

    // The whole page and every suffix as a fragment, as the scanners cut them.
    for (std::size_t start = 0; start <= page.size(); start += 1 + start / 8)
        checkTextAfterLastTag(page.substr(start));
    return 0;
}
