// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/reg_file_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quellix {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Key and name are compared byte for byte, so callers must use the spelling the parser kept. A
// missing key or value gives nullopt, which never equals a RegData, so a comparison with expected
// data fails instead of crashing.
std::optional<RegData> findValue(const std::vector<RegKey>& keys, std::string_view key, std::string_view name)
{
    for (const auto& k : keys) {
        if (k.path != key)
            continue;
        for (const auto& v : k.values) {
            if (v.name == name)
                return v.data;
        }
    }
    return std::nullopt;
}

TEST(RegFileFormat, WritesSortedKeysAndValuesWithEscapes)
{
    // Keys and values are listed out of order so that the writer has to sort them. Value names
    // sort without regard to case: "big" and "blank" come before "Empty", which plain byte order
    // would put first.
    const std::vector<RegKey> keys = {
        {"Software\\Quellix",
         {
             {"ShowCmd", std::uint32_t{1}},
             {"12/15/2026", "3"s},
             {"NormPos", RegBytes{0x2C, 0x00, 0xFF}},
             {"say \"hi\"\\now", "tab\there\x7F\n\x01"s},
             {"", "unnamed"s},
             {"Empty", RegBytes{}},
             {"blank", ""s},
             {"big", std::uint32_t{0xDEADBEEF}},
         }},
        {"Form3", {{"SpinEdit1_Value", RegBytes{0x00, 0xF0, 0x02, 0x40}}}},
        {"Software Other", {}},
        {"", {{"AtRoot", "\xC3\xA4\xE4"s}}},
    };
    // The empty path becomes the bare hive line, the empty name becomes @, and a key without
    // values still gets its line. In quoted text, quotes and backslashes gain a backslash and
    // control bytes become \x and two digits, so a tab is \x09. Bytes from 0x80 up pass unchanged,
    // even the lone E4 that is not valid UTF-8. A dword is padded to eight digits, so 1 is written
    // as 00000001.
    EXPECT_EQ(formatRegFile(keys), "Windows Registry Editor Version 5.00\n"
                                   "\n"
                                   "[HKEY_CURRENT_USER]\n"
                                   "\"AtRoot\"=\"\xC3\xA4\xE4\"\n"
                                   "\n"
                                   "[HKEY_CURRENT_USER\\Form3]\n"
                                   "\"SpinEdit1_Value\"=hex:00,f0,02,40\n"
                                   "\n"
                                   // "\" sorts before every other byte, so a key comes right before its subkeys
                                   // and after nothing that merely shares its first letters.
                                   "[HKEY_CURRENT_USER\\Software\\Quellix]\n"
                                   "@=\"unnamed\"\n"
                                   "\"12/15/2026\"=\"3\"\n"
                                   "\"big\"=dword:deadbeef\n"
                                   "\"blank\"=\"\"\n"
                                   "\"Empty\"=hex:\n"
                                   "\"NormPos\"=hex:2c,00,ff\n"
                                   "\"say \\\"hi\\\"\\\\now\"=\"tab\\x09here\\x7f\\x0a\\x01\"\n"
                                   "\"ShowCmd\"=dword:00000001\n"
                                   "\n"
                                   "[HKEY_CURRENT_USER\\Software Other]\n");
    // The blank line belongs to the key that follows it, so without keys the header stands alone.
    EXPECT_EQ(formatRegFile({}), "Windows Registry Editor Version 5.00\n");
}

TEST(RegFileFormat, EveryValueSurvivesWritingAndReading)
{
    std::string allBytes;
    // The counter is an int because an eight-bit one could never reach 256 and the loop would not
    // end. The text thus holds NUL, line breaks, quotes and backslashes, all of which must come
    // back from one quoted line.
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    // Listed in the order the writer sorts them, so the read-back list compares whole.
    const std::vector<RegKey> keys = {
        {"Form3", {{"SpinEdit1_Value", RegBytes{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x40}}}},
        {"Software\\Quellix",
         {
             {"", ""s},
             {"\x01\\\"\x7F\xE4 \xC3\xA4", allBytes},
             {"12/15/2026", "3"s},
             {"empty bytes", RegBytes{}},
             {"max", std::uint32_t{0xFFFFFFFF}},
             {"trailing blanks ", " \t\r"s},
             {"zero", std::uint32_t{0}},
         }},
    };
    const std::string text = formatRegFile(keys);
    const RegParseResult parsed = parseRegFile(text);
    // The message reads the failure only when the assertion fails, which is when there is one to
    // read.
    ASSERT_FALSE(parsed.failure) << parsed.failure->line << ": " << parsed.failure->reason;
    EXPECT_EQ(parsed.keys, keys);
    // Writing the parsed keys again must give the same text, so loading and saving an unchanged
    // file alters nothing.
    EXPECT_EQ(formatRegFile(parsed.keys), text);
}

TEST(RegFileFormat, ReadsRegeditStyleFiles)
{
    // This text gathers forms the writer does not produce: a byte order mark, CRLF line ends, a
    // comment, a lower-case hive name, hex data continued over lines, stray blanks and a last line
    // without a line end.
    const std::string text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; written by hand\r\n"
                             "[hkey_current_user\\Form3]\r\n"
                             "\"SpinEdit1_Value\"=hex:00,00,00,00,00,00,00,\\\r\n"
                             "  f0,02,\\\r\n"
                             "  40\r\n"
                             "\"Blob\"=hex:\\\r\n"
                             "  0A , Ff\r\n"
                             "\"None\"=hex:\r\n"
                             "@=\"default\"  \r\n"
                             "   \r\n"
                             "[HKEY_CURRENT_USER\\Software\\Quellix]\r\n"
                             "\"ShowCmd\"=DWORD:0000000A\r\n"
                             "\"Esc\"=\"\\x41\\x4a\\\\\"";
    const RegParseResult parsed = parseRegFile(text);
    ASSERT_FALSE(parsed.failure) << parsed.failure->line << ": " << parsed.failure->reason;
    // The size is asserted because the next line indexes the first key.
    ASSERT_EQ(parsed.keys.size(), 2u);
    EXPECT_EQ(parsed.keys[0].path, "Form3");
    // The three lines join into one value of ten bytes: seven zeros from the first line, then f0
    // and 02, then 40.
    EXPECT_EQ(findValue(parsed.keys, "Form3", "SpinEdit1_Value"),
              RegData(RegBytes{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x40}));
    // The list may start on a continuation line, blanks around the comma are dropped, and hex
    // digits may be of either case.
    EXPECT_EQ(findValue(parsed.keys, "Form3", "Blob"), RegData(RegBytes{0x0A, 0xFF}));
    // A hex value with nothing after the colon is present and empty, which differs from a value
    // that is missing.
    EXPECT_EQ(findValue(parsed.keys, "Form3", "None"), RegData(RegBytes{}));
    EXPECT_EQ(findValue(parsed.keys, "Form3", ""), RegData("default"s));
    // The cast picks the dword alternative of RegData: 0000000A is the number 10, not text.
    EXPECT_EQ(findValue(parsed.keys, "Software\\Quellix", "ShowCmd"), RegData(std::uint32_t{10}));
    // Reading \x41, \x4a and a doubled backslash gives A, J and one backslash. The final quote
    // closes the text even though the file ends right there.
    EXPECT_EQ(findValue(parsed.keys, "Software\\Quellix", "Esc"), RegData("AJ\\"s));
}

TEST(RegFileFormat, MergesRepeatsLikeAnImport)
{
    // The first and second key lines name the same key, once with a trailing backslash and once
    // with doubled backslashes and other letter case. Their values must end up in one entry.
    const RegParseResult parsed = parseRegFile("Windows Registry Editor Version 5.00\n"
                                               "[HKEY_CURRENT_USER\\Software\\Quellix\\]\n"
                                               "\"ShowCmd\"=dword:00000001\n"
                                               "[HKEY_CURRENT_USER\\\\SOFTWARE\\\\quellix]\n"
                                               "\"SHOWCMD\"=\"now text\"\n"
                                               "\"Other\"=\"x\"\n"
                                               "[HKEY_CURRENT_USER\\Empty]\n");
    ASSERT_FALSE(parsed.failure) << parsed.failure->line << ": " << parsed.failure->reason;
    // The first spelling of a key or value name is kept, while the last data wins even when its
    // type changes, here from dword to text. Keys stay in file order, so Empty comes second
    // although the writer would sort it first.
    const std::vector<RegKey> expected = {
        {"Software\\Quellix", {{"ShowCmd", "now text"s}, {"Other", "x"s}}},
        {"Empty", {}},
    };
    EXPECT_EQ(parsed.keys, expected);
}

TEST(RegFileFormat, RejectsEveryLineThatFitsNoForm)
{
    struct Case {
        std::string_view what;
        std::string_view text;
        // Counted from 1, blank lines included. A value continued over several lines is reported
        // at the line where it starts, so the bad byte in the last case gives 3 although it stands
        // on the fourth line.
        std::size_t line;
    };
    const Case cases[] = {
        {"empty file", "", 1},
        {"no header", "[HKEY_CURRENT_USER\\Form3]\n\"a\"=\"b\"\n", 1},
        {"old header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Form3]\n", 1},
        {"header only in line 2", "\nWindows Registry Editor Version 5.00\n", 1},
        {"value before any key", "Windows Registry Editor Version 5.00\n\n\"a\"=\"b\"\n", 3},
        {"other hive", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software]\n", 2},
        {"hive name run on", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USERS\\x]\n", 2},
        {"key deletion", "Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\x]\n", 2},
        {"key line not closed", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x\n", 2},
        {"control byte in key", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a\x01]\n", 2},
        {"stray text", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\nhello\n", 3},
        {"bad escape", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\\n\"=\"b\"\n", 3},
        {"short hex escape", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"\\x4\"\n", 3},
        {"name quote not closed", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"abc\n", 3},
        {"quote ends the name early", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a=\"b\n", 3},
        {"upper-case escape letter", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"\\X41\"\n",
         3},
        {"text quote not closed", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\n", 3},
        {"quote ends on backslash", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\\\"\n", 3},
        {"no equals sign", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\" \"b\"\n", 3},
        {"text after the text", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\"c\n", 3},
        {"value deletion", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=-\n", 3},
        {"other value type", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex(2):41,00\n", 3},
        {"dword too short", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:1\n", 3},
        {"dword too long", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:000000001\n", 3},
        {"dword not hex", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:0000000g\n", 3},
        {"one-digit byte", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:0,00\n", 3},
        {"byte not hex", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:zz\n", 3},
        {"empty byte item", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:00,,01\n", 3},
        {"trailing comma", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:00,\n", 3},
        {"continuation past the end", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:00,\\",
         3},
        {"bad byte on a continuation line",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:00,\\\n  0g\n", 3},
    };
    for (const auto& c : cases) {
        const RegParseResult parsed = parseRegFile(c.text);
        // Asserted, not just expected, because the checks below read through the failure.
        ASSERT_TRUE(parsed.failure) << c.what;
        EXPECT_EQ(parsed.failure->line, c.line) << c.what;
        EXPECT_FALSE(parsed.failure->reason.empty()) << c.what;
        EXPECT_TRUE(parsed.keys.empty()) << c.what;
    }
}

TEST(RegFileFormat, KeyPaths)
{
    struct Case {
        std::string_view given, normalized;
    };
    // Leading and trailing backslashes go and runs inside shrink to one, so a path of backslashes
    // alone becomes the empty path, which is the hive's root.
    const Case cases[] = {
        {"Software\\Quellix", "Software\\Quellix"},
        {"Software\\Quellix\\", "Software\\Quellix"},
        {"\\\\Software\\\\Quellix\\\\", "Software\\Quellix"},
        {"Form3", "Form3"},
        {"\\", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeRegKeyPath(c.given), c.normalized) << c.given;

    EXPECT_TRUE(isWritableRegKeyPath("Software\\Quellix \xC3\xA4 [x]"));
    // A key line has no escapes for control bytes, and the parser rejects them there. A line break
    // in a path would also cut the key line in two.
    EXPECT_FALSE(isWritableRegKeyPath("a\nb"));
    EXPECT_FALSE(isWritableRegKeyPath("a\x7F"));
    // The sv suffix keeps all three bytes. A plain literal would end at the NUL, and only "a"
    // would be checked.
    EXPECT_FALSE(isWritableRegKeyPath("a\0b"sv));
}

} // namespace
} // namespace quellix
