// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/charset_conversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quellix::imap {
namespace {

// Byte strings and charset names go into convertToUtf8, and the results are compared byte for byte
// with the UTF-8 expected. The first two tests look at the text alone. The others look at state
// that lasts between calls: converters stay open in the calling thread, so a conversion can meet
// what an earlier one left behind, and the order of calls is part of those tests. convertersKept()
// is read against the limit kConvertersKept, and several threads convert at once to show that they
// do not disturb one another.
TEST(CharsetConversion, ConvertsToUtf8AndKeepsWhatItCannotConvert)
{
    struct Case {
        const char* what;
        std::string charset;
        std::string bytes;
        std::string utf8;
    };
    // Bytes that cannot be converted are expected in the output unchanged, so a result need not be
    // valid UTF-8. For "\x80\x81z" in Windows-1252 the first byte becomes E2 82 AC, 81 is passed
    // through and z follows.
    const Case cases[] = {
        {"Latin-1", "iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"the charset's name in any case", "ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"a language after the charset", "iso-8859-1*fr", "caf\xE9", "caf\xC3\xA9"},
        {"Windows-1252 has the euro and curly quotes", "windows-1252", "\x80 \x93ok\x94",
         "\xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D"},
        {"a byte Windows-1252 leaves undefined stays, the rest is converted", "windows-1252", "\x80\x81z",
         "\xE2\x82\xAC\x81z"},
        {"UTF-8 stays UTF-8", "utf-8", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a byte that is no UTF-8 stays in the middle", "UTF-8", "caf\xE9 bar", "caf\xE9 bar"},
        {"an incomplete character at the end stays", "utf-8", "ab\xC3", "ab\xC3"},
        {"ASCII with an 8-bit byte keeps the byte", "us-ascii", "caf\xE9", "caf\xE9"},
        {"a charset the system does not know keeps every byte", "x-no-such-charset", "caf\xE9", "caf\xE9"},
        {"an empty charset name is unknown", "", "caf\xE9", "caf\xE9"},
        {"a stateful charset is converted whole", "iso-2022-jp", "\x1B$B$3$s$K$A$O\x1B(B!",
         "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF!"},
        {"KOI8-R", "koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"nothing", "windows-1252", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertToUtf8(c.bytes, c.charset), c.utf8) << c.what;
}

// A title can be as long as a spammer makes it; iconv writes into a buffer of its own size.
TEST(CharsetConversion, ConvertsTextsLongerThanOneBufferWhole)
{
    std::string latin;
    std::string utf8;
    // The text grows while it is converted: 5,000 rounds make 10,000 bytes of input and 15,000 of
    // output, so a buffer sized by the input would not hold the result.
    for (int i = 0; i < 5000; ++i) {
        latin += "\xE9x";
        utf8 += "\xC3\xA9x";
    }
    // The undefined byte comes last, so it shows whether the handling of such bytes still works
    // after the output has been written in several pieces.
    latin += '\x81';
    EXPECT_EQ(convertToUtf8(latin, "windows-1252"), utf8 + '\x81');
}

// The converters a thread keeps for later conversions start each one afresh, stay few, and
// are the thread's own.
TEST(CharsetConversion, KeptConvertersStartInTheInitialStateOfTheirCharset)
{
    struct Case {
        const char* what;
        std::string charset;
        std::string leftShifted; // ends in a state other than the initial one
        std::string leftShiftedUtf8;
    };
    // ESC $ B switches ISO-2022-JP to two-byte characters and no row switches back. In the second
    // row a single "$" follows the switch; being half a character, it is kept as a plain byte.
    const Case cases[] = {
        {"ISO-2022-JP ending in JIS X 0208", "iso-2022-jp", "\x1B$B$3$s", "\xE3\x81\x93\xE3\x82\x93"},
        {"ISO-2022-JP ending in half a character", "ISO-2022-JP", "\x1B$B$", "$"},
        {"UTF-7 ending inside its base64", "utf-7", "+AOk", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertToUtf8(c.leftShifted, c.charset), c.leftShiftedUtf8) << c.what;
        // This has to follow the shifted text directly, in the same charset. In a state left over
        // from it, "ab" would be one two-byte character in ISO-2022-JP, or base64 digits in UTF-7.
        EXPECT_EQ(convertToUtf8("ab", c.charset), "ab") << c.what;
    }
}

TEST(CharsetConversion, ManyCharsetsKeepOnlyABoundedNumberOfConverters)
{
    const auto firstThree = [] {
        EXPECT_EQ(convertToUtf8("caf\xE9", "iso-8859-1"), "caf\xC3\xA9");
        EXPECT_EQ(convertToUtf8("\xF0\xD2\xC9", "koi8-r"), "\xD0\x9F\xD1\x80\xD0\xB8");
        EXPECT_EQ(convertToUtf8("\x80", "windows-1252"), "\xE2\x82\xAC");
    };
    firstThree();
    // With the three charsets before them, these 19 names make 22, three of them unknown on
    // purpose: a charset that cannot be opened must not upset the count either.
    const char* others[] = {"iso-8859-2",   "iso-8859-3",  "iso-8859-4",  "iso-8859-5",   "iso-8859-7",
                            "iso-8859-9",   "iso-8859-13", "iso-8859-15", "windows-1250", "windows-1251",
                            "windows-1253", "koi8-u",      "cp850",       "cp437",        "x-unknown-1",
                            "x-unknown-2",  "x-unknown-3", "macintosh",   "utf-16le"};
    for (const char* charset : others) {
        // UTF-16 takes two bytes for a letter. The length 4 is given because the literal holds NUL
        // bytes, and a string built without it would end after "a".
        const std::string ascii = std::string(charset) == "utf-16le" ? std::string("a\0b\0", 4) : "ab";
        EXPECT_EQ(convertToUtf8(ascii, charset), "ab") << charset;
        EXPECT_LE(convertersKept(), kConvertersKept) << charset;
    }
    // The upper limit alone would also hold if no converter were kept at all.
    EXPECT_GT(convertersKept(), 0u);
    // Closed long since, and opened again.
    firstThree();
    EXPECT_LE(convertersKept(), kConvertersKept);
}

TEST(CharsetConversion, ThreadsConvertAtOnceEachWithConvertersOfItsOwn)
{
    const std::string japanese = "\x1B$B$3$s$K$A$O\x1B(B!";
    const std::string japaneseUtf8 = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF!";
    // The threads add to one counter, hence the atomic. A comparison adds 0 or 1, and 4 threads
    // with 2,000 rounds of two conversions make 16,000 of them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                wrong += convertToUtf8(japanese, "iso-2022-jp") != japaneseUtf8;
                wrong += convertToUtf8("caf\xE9", "iso-8859-1") != "caf\xC3\xA9";
            }
        });
    // The threads refer to the strings and the counter of this function, so they must have ended
    // before the total is read and before those go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace quellix::imap
