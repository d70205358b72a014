// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The text form of the settings file: the registry-export syntax, read and written as plain
// bytes, with no file access here.
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CURRENT_USER\Software\Quellix]
//     "12/15/2026"="3"
//     "ShowCmd"=dword:00000001
//     "NormPos"=hex:2c,00,00,00
//
// Inside quoted names and texts a backslash is written "\\" and a quote "\"". Our own
// addition to the syntax: the bytes 0x00 to 0x1F and 0x7F are written "\xHH", so that every
// value, line breaks included, survives being written and read back. All other bytes (UTF-8,
// Windows-1252) are written as they are. The name "@" is the key's unnamed value.
namespace quellix {

using RegBytes = std::vector<std::uint8_t>;
// Text (bytes as given), a 32-bit number ("dword:") or raw bytes ("hex:").
using RegData = std::variant<std::string, std::uint32_t, RegBytes>;

struct RegValue {
    std::string name;
    RegData data;

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

struct RegKey {
    // Relative to HKEY_CURRENT_USER, without leading or trailing backslashes; "" is the
    // hive's own root.
    std::string path;
    std::vector<RegValue> values;

    friend bool operator==(const RegKey&, const RegKey&) = default;
};

struct RegParseFailure {
    std::size_t line; // 1-based; the line where the faulty entry starts
    std::string reason;
};

struct RegParseResult {
    std::vector<RegKey> keys;
    // Set when the text is not a settings file; `keys` is then empty.
    std::optional<RegParseFailure> failure;
};

// Reads the text of a settings file. Keys that occur twice, and value names that occur twice
// in one key, are merged as the registry merges an import: ASCII case is ignored, the
// spelling seen first is kept, and the value seen last wins. A key given with no values is
// kept. Blank lines, lines starting with ';', trailing blanks and carriage returns and a
// leading UTF-8 byte order mark are ignored; byte lists may go on over several lines, each
// but the last ending with a backslash.
RegParseResult parseRegFile(std::string_view text);

// The text of a settings file holding `keys`. Keys and their values are written sorted,
// ignoring ASCII case, so that files stay easy to compare. Every key path must be normalized
// and pass isWritableRegKeyPath, and no key or value may occur twice (as parseRegFile gives).
std::string formatRegFile(const std::vector<RegKey>& keys);

// A key path without leading, trailing or doubled backslashes: "\Software\\Quellix\"
// becomes "Software\Quellix".
std::string normalizeRegKeyPath(std::string_view path);

// True when `path` can stand on a key line: it holds no byte below 0x20 and no 0x7F (key
// lines have no escapes, so such a byte could not be read back).
bool isWritableRegKeyPath(std::string_view path) noexcept;

} // namespace quellix
