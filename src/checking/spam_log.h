// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/clock.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

inline constexpr std::string_view kLogFileName = "log.txt";
// The log keeps about this many lines: each entry beyond it drops the oldest line (one line
// per entry, so a longer log edited by hand shrinks no further).
inline constexpr std::size_t kLogLineCap = 3000;

struct LogEntry {
    std::string sender;
    std::string title;
    std::string ruleText; // never empty: unknown messages are not logged
    bool isSpam = false;
    // The sender's mail address where the source shows one; the log's line keeps its form
    // and does not write it.
    std::string senderAddress = {};
};

// "Spam[" or "NoSp[", the day stamp, "]: ", sender, "->", title, " |||", rule text; a CR or LF
// in the sender or title is written as a blank, so one decision is always one line.
std::string formatLogLine(const LogEntry& entry, std::string_view dayStamp);

// The lines of a log's text: CR, LF and CR LF each end a line; a last line without a break is
// a line too.
std::vector<std::string_view> splitLogLines(std::string_view text);

// The decision log "log.txt" in the program folder: plain text, every line ending in CR LF.
class SpamLog {
public:
    // `programFolder` ends with a separator.
    SpamLog(std::string programFolder, Clock clock);

    std::string filePath() const;

    // The whole log as it is on disk, without what a write cut off by a kill left of its
    // lines; empty when there is none yet. Throws IoError when it cannot be read whole.
    std::string read() const;

    // Loads the log, appends one line, and drops the oldest line when the log then holds
    // more than kLogLineCap lines. While the line fits under the cap and every line of the
    // file already ends in CR LF, the line is added to the end of the file and flushed to the
    // disk; otherwise the file is replaced atomically. Either way the file then holds the same
    // bytes, and a write cut off by a kill leaves the log as it was (its cut lines are taken
    // out by the next read or write). Throws IoError; the file on disk is then as it was.
    // A new log is readable by the user alone; an existing one keeps its mode.
    void write(const LogEntry& entry) const;

    // The same as writing each entry in turn, with one load and one append or replace of the
    // file.
    void writeAll(std::span<const LogEntry> entries) const;

private:
    std::string programFolder_;
    Clock clock_;
};

} // namespace quellix::checking
