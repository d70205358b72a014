// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/problem_report.h"

#include <algorithm>
#include <cstddef>

namespace quellix::checking {
namespace {

// Texts named in one line of the report.
constexpr std::size_t kNamedInReport = 10;

} // namespace

std::string quotedList(const std::vector<std::string>& texts)
{
    std::string list;
    // Twelve texts give named = 10 and an ending of " and 2 more"; with ten or fewer the ending is
    // left out.
    const std::size_t named = std::min(texts.size(), kNamedInReport);
    for (std::size_t i = 0; i < named; ++i) {
        // An empty list means the first text is next: each text adds at least its two quotes, so
        // even an empty text is followed by a comma.
        if (!list.empty())
            list += ", ";
        list += "\"" + texts[i] + "\"";
    }
    if (texts.size() > named)
        list += " and " + std::to_string(texts.size() - named) + " more";
    return list;
}

void addUnpressedLine(std::vector<std::string>& lines, std::string_view what, const std::vector<std::string>& parts)
{
    if (!parts.empty())
        lines.push_back(std::string(what) + " (" + quotedList(parts) +
                        "): the check pressed nothing, so nothing was deleted.");
}

void addRecordLines(std::vector<std::string>& lines, std::string_view logPath,
                    const std::optional<std::string>& logFailure, const std::optional<std::string>& countFailure)
{
    // The two failures are tested apart, so one check can add both lines, the log's first.
    if (logFailure)
        lines.push_back("The log file \"" + std::string(logPath) + "\" could not be written (" + *logFailure +
                        "): it holds none of this check's decisions.");
    if (countFailure)
        lines.push_back("Today's count of deleted spam could not be saved (" + *countFailure + ").");
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string report;
    for (const std::string& line : lines) {
        // The break goes before each further line and not after it, so the report has no trailing
        // break and no lines give an empty text.
        if (!report.empty())
            report += '\n';
        report += line;
    }
    return report;
}

} // namespace quellix::checking
