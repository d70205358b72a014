// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_io.h"
#include "rules/rule_entry.h"

#include <string>
#include <string_view>

// A rule file: a flat run of 257-byte records, one per entry in list order, with no header.
// Record: a length byte L (0 to 255), 255 text bytes of which the first L are the text,
// and a flag byte whose lowest bit is the exact-match flag.
namespace quellix {

inline constexpr std::size_t kRuleRecordSize = 257;
inline constexpr std::size_t kRuleTextMax = 255;

// Appends the records in `bytes` to `list`; a trailing piece shorter than a record is ignored.
void appendRuleRecords(RuleList& list, std::string_view bytes);

// The file image of `list`. A text longer than 255 bytes is cut to its first 255 bytes,
// never inside a UTF-8 character; the unused text bytes are zeros.
std::string encodeRuleRecords(const RuleList& list);

// Appends the entries of the file at `path` to `list`. A missing file changes nothing.
// A file that cannot be opened throws IoError; a read that fails partway appends the
// entries read before the fault, then throws IoError.
void loadRuleFile(RuleList& list, const std::string& path, ReadAccess access = ReadAccess::ReadWrite);

// Rewrites the file at `path` from `list`, atomically: on IoError the old file is whole.
// A new file is readable by the user alone; an existing one keeps its mode.
void writeRuleFile(const RuleList& list, const std::string& path);

} // namespace quellix
