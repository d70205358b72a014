// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_file.h"

#include "platform/io_error.h"
#include "text/utf8_cut.h"

namespace quellix {

// Converts between rule lists and the fixed-size records of a rule file. Loading passes the file's
// bytes through appendRuleRecords(), and writing builds the whole image with encodeRuleRecords()
// before the file is replaced.
void appendRuleRecords(RuleList& list, std::string_view bytes)
{
    // Whole division drops the trailing piece: 600 bytes give 2 records and leave 86 bytes unread.
    const std::size_t count = bytes.size() / kRuleRecordSize;
    list.reserve(list.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view record = bytes.substr(i * kRuleRecordSize, kRuleRecordSize);
        // Taken as unsigned, or a length above 127 could turn negative where char is signed.
        const auto length = static_cast<unsigned char>(record[0]);
        const auto flag = static_cast<unsigned char>(record[kRuleRecordSize - 1]);
        list.push_back({std::string(record.substr(1, length)), (flag & 1U) != 0});
    }
}

std::string encodeRuleRecords(const RuleList& list)
{
    // Zero-filled at full size, so the loop writes just the length, text and flag.
    std::string image(list.size() * kRuleRecordSize, '\0');
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The cut keeps the size within the one length byte.
        const std::string_view text = text::cutWithoutSplittingUtf8(list[i].text, kRuleTextMax);
        char* record = image.data() + i * kRuleRecordSize;
        record[0] = static_cast<char>(text.size());
        text.copy(record + 1, text.size());
        record[kRuleRecordSize - 1] = list[i].exact ? 1 : 0;
    }
    return image;
}

void loadRuleFile(RuleList& list, const std::string& path, ReadAccess access)
{
    const auto file = readWholeFile(path, access);
    if (!file)
        return;
    // Appended before the error check, so the caller keeps what was read even when this throws.
    appendRuleRecords(list, file->bytes);
    if (file->errnoValue)
        throwFileError(*file->errnoValue);
}

void writeRuleFile(const RuleList& list, const std::string& path)
{
    replaceFileAtomically(path, encodeRuleRecords(list), kUserOnlyFile);
}

} // namespace quellix
