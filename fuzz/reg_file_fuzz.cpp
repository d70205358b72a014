// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file parser on arbitrary text: a text it reads is written back in a form that
// reads as the same keys and values, and that form is stable.
#include "fuzz/fuzz_check.h"
#include "platform/reg_file_format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quellix::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quellix::RegParseResult parsed = quellix::parseRegFile(text);
    if (parsed.failure) {
        require(parsed.keys.empty(), "a text that is not a settings file gives no keys");
        require(parsed.failure->line >= 1, "the faulty line is counted from 1");
        return 0;
    }
    for (const quellix::RegKey& key : parsed.keys)
        require(quellix::isWritableRegKeyPath(key.path) && quellix::normalizeRegKeyPath(key.path) == key.path,
                "every key read can be written");

    const std::string written = quellix::formatRegFile(parsed.keys);
    const quellix::RegParseResult reread = quellix::parseRegFile(written);
    require(!reread.failure, "a written settings file reads back");
    // Written sorted; the same keys and values, each found under the same key.
    require(reread.keys.size() == parsed.keys.size(), "no key is lost or added");
    for (const quellix::RegKey& key : parsed.keys) {
        bool found = false;
        for (const quellix::RegKey& back : reread.keys) {
            if (back.path != key.path)
                continue;
            found = true;
            require(back.values.size() == key.values.size(), "no value is lost or added");
            for (const quellix::RegValue& value : key.values) {
                bool same = false;
                for (const quellix::RegValue& other : back.values)
                    same = same || other == value;
                require(same, "every value reads back with its name and data");
            }
        }
        require(found, "every key reads back under its path");
    }
    require(quellix::formatRegFile(reread.keys) == written, "the written form is stable");
    return 0;
}
