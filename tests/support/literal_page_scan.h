// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The scanners' page rules read word for word: every position tried as a start, every fragment
// collected one character at a time. This reading is slow on large pages, which is why the
// scanners do it differently; on small pages both must agree exactly.
#include "mailpage/page_scanners.h"
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::test {

namespace literal_detail {

inline bool standsAt(std::string_view page, std::size_t pos, std::string_view marker, bool foldCase)
{
    if (pos + marker.size() > page.size())
        return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        const char c = foldCase ? text::foldAscii(page[pos + i]) : page[pos + i];
        if (c != marker[i])
            return false;
    }
    return true;
}

inline bool endsWith(const std::string& collected, std::string_view marker, bool foldCase)
{
    return collected.size() >= marker.size() && standsAt(collected, collected.size() - marker.size(), marker, foldCase);
}

// From `start`, append characters until the collected text ends with the end marker; the
// marker may not begin at the start itself. The marker is then left out. Without it the
// fragment runs to the end of the page.
inline std::string collectFragment(std::string_view page, std::size_t start, std::string_view endMarker, bool foldCase)
{
    std::string fragment(1, page[start]);
    for (std::size_t pos = start + 1; pos < page.size(); ++pos) {
        fragment += page[pos];
        if (fragment.size() > endMarker.size() && endsWith(fragment, endMarker, foldCase)) {
            fragment.resize(fragment.size() - endMarker.size());
            break;
        }
    }
    return fragment;
}

// Walk back from the last character, which always belongs, and stop before a ">".
inline std::string walkBackToTag(const std::string& fragment)
{
    if (fragment.empty())
        return {};
    std::string result(1, fragment.back());
    for (std::size_t pos = fragment.size() - 1; pos > 0 && fragment[pos - 1] != '>'; --pos)
        result.insert(result.begin(), fragment[pos - 1]);
    return result;
}

inline std::string textAfterLastTagByHand(const std::string& fragment)
{
    std::string result = walkBackToTag(fragment);
    if (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// Whether position `pos` of `fragment` stands inside a tag: walking back from it, a "<" comes
// before any ">".
inline bool insideTag(const std::string& fragment, std::size_t pos)
{
    for (std::size_t back = pos; back > 0; --back) {
        if (fragment[back - 1] == '<')
            return true;
        if (fragment[back - 1] == '>')
            return false;
    }
    return false;
}

} // namespace literal_detail

inline std::vector<std::string> literalTitles(std::string_view page)
{
    std::vector<std::string> titles;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!literal_detail::standsAt(page, start, "<A", false))
            continue;
        const std::string anchor = literal_detail::collectFragment(page, start, "</A>", false);
        for (std::size_t j = 0; j < anchor.size(); ++j) {
            if (literal_detail::standsAt(anchor, j, "id", true) &&
                literal_detail::standsAt(anchor, j + 3, "folderviewmsg", false) &&
                literal_detail::insideTag(anchor, j)) {
                std::string title = literal_detail::textAfterLastTagByHand(anchor);
                for (char& c : title)
                    c = text::foldAscii(c);
                titles.push_back(title);
            }
        }
    }
    return titles;
}

inline std::vector<std::string> literalSenders(std::string_view page)
{
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!literal_detail::standsAt(page, start, "<tr", true))
            continue;
        const std::string row = literal_detail::collectFragment(page, start, "</tr>", true);
        if (row.size() >= 16 && (row.substr(4, 12) == "class=msgnew" || row.substr(4, 12) == "class=msgold"))
            rows.push_back(row);
    }
    std::vector<std::string> senders;
    for (const std::string& row : rows) {
        for (std::size_t open = 0; open < row.size(); ++open) {
            if (!literal_detail::standsAt(row, open, "<td>", true))
                continue;
            std::string cell;
            bool closed = false;
            for (std::size_t pos = open; pos < row.size() && !closed; ++pos) {
                cell += row[pos];
                closed = literal_detail::endsWith(cell, "</td>", true);
            }
            if (!closed)
                continue;
            std::size_t tags = 0;
            for (char c : cell)
                tags += c == '<' ? 1 : 0;
            if (tags == 2 && cell.size() != 9)
                senders.push_back(cell.substr(0, cell.size() - 5).substr(4));
        }
    }
    return senders;
}

inline std::vector<std::string> literalContactNames(std::string_view page)
{
    std::vector<std::string> names;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!literal_detail::standsAt(page, start, "<span", true))
            continue;
        const std::string span = literal_detail::collectFragment(page, start, "</span>", true);
        for (std::size_t j = 0; j < span.size(); ++j) {
            if (literal_detail::standsAt(span, j, "contactname", true)) {
                names.push_back(literal_detail::walkBackToTag(span.substr(0, span.size() - 4)));
                break;
            }
        }
    }
    return names;
}

// The page as a test failure shows it: line breaks, other control bytes and bytes above
// ASCII spelled out, so that binary pages stay readable.
inline std::string printablePage(std::string_view page)
{
    std::string out;
    for (const char c : page) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

inline void expectSameAsLiteral(std::string_view page)
{
    EXPECT_EQ(mailpage::extractTitles(page), literalTitles(page)) << printablePage(page);
    EXPECT_EQ(mailpage::extractSenders(page), literalSenders(page)) << printablePage(page);
    EXPECT_EQ(mailpage::extractContactNames(page), literalContactNames(page)) << printablePage(page);
}

} // namespace quellix::test
