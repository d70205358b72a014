// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces every check's report of its problems is made of, so that a check of a page, of a
// page read through a site layout and of a mailbox tell alike.
namespace quellix::checking {

// The texts quoted and separated by commas; past the first ten, the rest named by number, so a
// page of thousands makes a line of the same size.
std::string quotedList(const std::vector<std::string>& texts);

// The line for what kept the check from pressing delete, naming `parts`: "WHAT (PARTS): the
// check pressed nothing, so nothing was deleted."; none when there are none.
void addUnpressedLine(std::vector<std::string>& lines, std::string_view what, const std::vector<std::string>& parts);

// The lines for a log that could not be written and a count that could not be saved.
void addRecordLines(std::vector<std::string>& lines, std::string_view logPath,
                    const std::optional<std::string>& logFailure, const std::optional<std::string>& countFailure);

// The lines as one text, one per line.
std::string joinedLines(const std::vector<std::string>& lines);

} // namespace quellix::checking
