// SPDX-License-Identifier: GPL-3.0-or-later
// The rule file loader on arbitrary bytes, and the encode/load round trip.
#include "fuzz/fuzz_check.h"
#include "rules/rule_file.h"
#include "text/utf8_cut.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quellix::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes load: one entry per whole record, read straight from the record.
    quellix::RuleList loaded;
    quellix::appendRuleRecords(loaded, bytes);
    require(loaded.size() == size / quellix::kRuleRecordSize, "one entry per whole record");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const std::string_view record = bytes.substr(i * quellix::kRuleRecordSize, quellix::kRuleRecordSize);
        const auto length = static_cast<unsigned char>(record[0]);
        require(loaded[i].text == record.substr(1, length), "the text is the record's first L bytes");
        require(loaded[i].exact == ((static_cast<unsigned char>(record[256]) & 1U) != 0),
                "the exact flag is the flag byte's lowest bit");
    }

    // What was loaded is written and loaded back unchanged, and the file image is stable.
    const std::string image = quellix::encodeRuleRecords(loaded);
    require(image.size() == loaded.size() * quellix::kRuleRecordSize, "one record per entry");
    quellix::RuleList reloaded;
    quellix::appendRuleRecords(reloaded, image);
    require(reloaded == loaded, "a loaded list survives being written and loaded again");
    require(quellix::encodeRuleRecords(reloaded) == image, "the file image is stable");

    // Texts of any length: each comes back as its cut to 255 bytes, never longer.
    quellix::RuleList typed;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view piece = bytes.substr(start, end - start);
        typed.push_back({std::string(piece), piece.size() % 2 == 1});
        start = end + 1;
    }
    quellix::RuleList typedBack;
    quellix::appendRuleRecords(typedBack, quellix::encodeRuleRecords(typed));
    require(typedBack.size() == typed.size(), "every typed entry is written");
    for (std::size_t i = 0; i < typed.size(); ++i) {
        require(typedBack[i].exact == typed[i].exact, "the exact flag survives");
        require(typedBack[i].text.size() <= quellix::kRuleTextMax, "a text holds at most 255 bytes");
        require(typedBack[i].text == quellix::text::cutWithoutSplittingUtf8(typed[i].text, quellix::kRuleTextMax),
                "a long text is cut, never inside a UTF-8 character");
    }
    return 0;
}
