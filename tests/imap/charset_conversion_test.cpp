// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/charset_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::imap {
namespace {

TEST(CharsetConversion, ConvertsToUtf8AndKeepsWhatItCannotConvert)
{
    struct Case {
        const char* what;
        std::string charset;
        std::string bytes;
        std::string utf8;
    };
    // Of "\x80\x81z" in Windows-1252, 0x80 becomes the euro's three bytes, 0x81 is kept and the z
    // after it is still reached, so one bad byte must not end the conversion. ISO-2022-JP switches
    // its character set by escape sequences; begun again in the middle, a conversion would take
    // the two-byte characters for ASCII.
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
    // Each round adds two bytes of input and three of output, so 10,000 bytes have to grow to
    // 15,000.
    for (int i = 0; i < 5000; ++i) {
        latin += "\xE9x";
        utf8 += "\xC3\xA9x";
    }
    // Windows-1252 leaves 0x81 undefined. Placed last, it shows that a byte kept as it is still
    // lands behind the whole converted text, whatever number of buffers that took.
    latin += '\x81';
    EXPECT_EQ(convertToUtf8(latin, "windows-1252"), utf8 + '\x81');
}

} // namespace
} // namespace quellix::imap
