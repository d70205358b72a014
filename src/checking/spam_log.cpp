// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/spam_log.h"

#include "checking/day_stamp.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "text/byte_search.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix::checking {
namespace {

// A line break in a sender or title would split the decision over two lines of the log (and
// the cap counts lines): each CR and each LF is written as one blank.
void appendOnOneLine(std::string& line, std::string_view text)
{
    const std::size_t from = line.size();
    line += text;
    std::replace_if(
        line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), [](char c) { return c == '\r' || c == '\n'; },
        ' ');
}

} // namespace

// CR, LF and CR LF each end a line; a last line without a break is a line too. The breaks are
// found with memchr: the log is read whole on every check.
std::vector<std::string_view> splitLogLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    text::NextOfTwoBytes breaks(text, '\r', '\n');
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = breaks.at(start);
        lines.push_back(text.substr(start, end - start));
        if (end == text.size())
            break;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return lines;
}

std::string formatLogLine(const LogEntry& entry, std::string_view dayStamp)
{
    std::string line;
    line.reserve(24 + entry.sender.size() + entry.title.size() + entry.ruleText.size());
    line += entry.isSpam ? "Spam[" : "NoSp[";
    line += dayStamp;
    line += "]: ";
    appendOnOneLine(line, entry.sender);
    line += "->";
    appendOnOneLine(line, entry.title);
    line += " |||";
    line += entry.ruleText;
    return line;
}

SpamLog::SpamLog(std::string programFolder, Clock clock)
    : programFolder_(std::move(programFolder)), clock_(std::move(clock))
{
}

std::string SpamLog::filePath() const
{
    return programFolder_ + std::string(kLogFileName);
}

std::string SpamLog::read() const
{
    auto file = readWholeFile(filePath(), ReadAccess::ReadOnly);
    if (!file)
        return {};
    if (file->errnoValue)
        throwFileError(*file->errnoValue);
    // What an append cut off by a kill left after where it started is no part of the log.
    if (const auto cutOff = appendCutOff(filePath()); cutOff && *cutOff < file->bytes.size())
        file->bytes.resize(*cutOff);
    return std::move(file->bytes);
}

void SpamLog::write(const LogEntry& entry) const
{
    writeAll(std::span<const LogEntry>(&entry, 1));
}

void SpamLog::writeAll(std::span<const LogEntry> entries) const
{
    undoAppendCutOff(filePath());
    // A log that could not be read whole is never written back shortened.
    const std::string text = read();
    std::vector<std::string_view> lines = splitLogLines(text);
    // What the file's lines take when each ends in CR LF, as they are written: the same as
    // the file's size only when they already do, every one.
    std::size_t laidOut = 0;
    for (const std::string_view line : lines)
        laidOut += line.size() + 2;
    const bool writtenAsLaidOut = laidOut == text.size();

    std::vector<std::string> added;
    added.reserve(entries.size());
    std::size_t first = 0; // lines before this one have been dropped by the cap
    for (const LogEntry& entry : entries) {
        added.push_back(formatLogLine(entry, dayStamp(localDay(clock_()))));
        lines.push_back(added.back());
        if (lines.size() - first > kLogLineCap)
            ++first;
    }

    // Under the cap, and with every line of the file as the rewrite would write it, the new
    // lines are added to the end of the file: the same bytes as the rewrite, in one flush of
    // the file alone.
    if (first == 0 && writtenAsLaidOut) {
        std::string tail;
        for (const std::string& line : added) {
            tail += line;
            tail += "\r\n";
        }
        if (appendToFile(filePath(), tail, text.size()))
            return;
    }

    std::string image;
    std::size_t size = 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        size += lines[i].size() + 2;
    image.reserve(size);
    for (std::size_t i = first; i < lines.size(); ++i) {
        image += lines[i];
        image += "\r\n";
    }
    replaceFileAtomically(filePath(), image, kUserOnlyFile);
}

} // namespace quellix::checking
