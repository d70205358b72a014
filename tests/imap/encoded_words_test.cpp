// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::imap {
namespace {

// Rows of header text go through expectDecoded, which hands them to decodeEncodedWords and
// compares the result with exact UTF-8 bytes. The tests go from well-formed words to the blanks
// between them, characters split over two words, bytes that cannot be converted and words too
// broken to decode. Rows run in order in one thread, so converters kept open by one row can be met
// by the next, which the last test makes use of.
struct Case {
    const char* what;
    std::string text;
    std::string decoded;
};

// A mismatch does not end the loop, so one run reports each wrong row, with its description and
// its input.
void expectDecoded(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(decodeEncodedWords(c.text), c.decoded) << c.what << ": " << c.text;
}

TEST(EncodedWords, DecodesQAndBWordsFromTheirCharsetToUtf8)
{
    expectDecoded({
        {"Q in UTF-8", "=?utf-8?Q?Caf=C3=A9_au_lait?=", "Caf\xC3\xA9 au lait"},
        {"B in UTF-8", "=?UTF-8?B?Q2Fmw6kgYXUgbGFpdA==?=", "Caf\xC3\xA9 au lait"},
        {"lower-case encoding letter", "=?utf-8?q?Caf=c3=a9?=", "Caf\xC3\xA9"},
        {"Q in ISO-8859-1", "=?iso-8859-1?Q?caf=E9?=", "caf\xC3\xA9"},
        {"B in ISO-8859-1", "=?ISO-8859-1?B?Y2Fm6Q==?=", "caf\xC3\xA9"},
        {"Windows-1252", "=?windows-1252?Q?=80_=93deal=94?=",
         "\xE2\x82\xAC \xE2\x80\x9C"
         "deal\xE2\x80\x9D"},
        {"the charset spelled utf8", "=?utf8?Q?=C3=A9?=", "\xC3\xA9"},
        {"a language after the charset", "=?iso-8859-1*fr?Q?=E9t=E9?=", "\xC3\xA9t\xC3\xA9"},
        {"a charset name with a dot", "=?ANSI_X3.4-1968?Q?plain_text?=", "plain text"},
        {"an empty encoded text", "a =?utf-8?Q?\?= b", "a  b"},
        {"a word within other text", "Re:=?utf-8?Q?Caf=C3=A9?=!", "Re:Caf\xC3\xA9!"},
    });
}

TEST(EncodedWords, DropsOnlyTheBlanksBetweenTwoEncodedWords)
{
    // A blank that is meant to be seen between two words has to be inside one of them, as the
    // underscore in "_Bar". A word with a blank in it is no encoded word, so the blanks before it
    // are ordinary text and are kept.
    expectDecoded({
        {"one blank", "=?utf-8?Q?Caf=C3=A9?= =?utf-8?Q?_Bar?=", "Caf\xC3\xA9 Bar"},
        {"blanks and a tab", "=?utf-8?Q?a?= \t  =?iso-8859-1?Q?=E9?=", "a\xC3\xA9"},
        {"three words", "=?utf-8?Q?a?= =?utf-8?Q?b?= =?utf-8?Q?c?=", "abc"},
        {"a word, then text", "=?utf-8?Q?Caf=C3=A9?=  lait", "Caf\xC3\xA9  lait"},
        {"text, then a word", "au  =?utf-8?Q?lait?=", "au  lait"},
        {"blanks between a word and a broken one stay", "=?utf-8?Q?a?=  =?utf-8?Q?b c?=", "a  =?utf-8?Q?b c?="},
        {"blanks at the end stay", "=?utf-8?Q?a?=  ", "a  "},
    });
}

TEST(EncodedWords, JoinsACharacterSplitBetweenNeighbouringWords)
{
    // "é" (C3 A9) split across two words, in Q and in B.
    expectDecoded({
        {"Q", "=?utf-8?Q?caf=C3?= =?utf-8?Q?=A9?=", "caf\xC3\xA9"},
        {"B", "=?utf-8?B?Y2Fmww==?= =?UTF-8?B?qQ==?=", "caf\xC3\xA9"},
        {"Shift_JIS", "=?shift_jis?B?gg==?= =?shift_jis?B?oA==?=", "\xE3\x81\x82"},
        {"a word in another charset ends the run", "=?utf-8?Q?caf=C3?= =?iso-8859-1?Q?=E9?=", "caf\xC3\xC3\xA9"},
    });
}

TEST(EncodedWords, KeepsTheBytesItCannotDecodeAsTheyAre)
{
    // Undoing Q or base64 and converting the charset are separate steps, and the first holds even
    // where the second fails: in the unknown charset =E9 still becomes the byte E9 and the frame
    // of the word is gone.
    expectDecoded({
        {"raw 8-bit bytes", "caf\xE9 \xC3\xA9t\xC3\xA9", "caf\xE9 \xC3\xA9t\xC3\xA9"},
        {"bytes that are no UTF-8 in a UTF-8 word", "=?utf-8?Q?caf=E9_ok?=", "caf\xE9 ok"},
        {"a byte Windows-1252 leaves undefined", "=?windows-1252?Q?=80=81?=", "\xE2\x82\xAC\x81"},
        {"an unknown charset", "=?x-klingon?Q?caf=E9?=", "caf\xE9"},
        {"8-bit bytes in an ASCII word", "=?us-ascii?Q?caf=E9?=", "caf\xE9"},
    });
}

TEST(EncodedWords, LeavesBrokenWordsAsTheyAreWritten)
{
    // Decoding is all or nothing for a word: one bad escape leaves the good ones beside it
    // untouched too. A false start must not swallow a real word: in "=?=?utf-8?Q?a?=" the first
    // two characters stay, and the word after them is decoded to "a".
    expectDecoded({
        {"no closing ?=", "=?utf-8?Q?Caf=C3=A9 and more", "=?utf-8?Q?Caf=C3=A9 and more"},
        {"a blank inside", "=?utf-8?Q?Caf=C3=A9 au?=", "=?utf-8?Q?Caf=C3=A9 au?="},
        {"an unknown encoding", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"no charset", "=??Q?abc?=", "=??Q?abc?="},
        {"no encoding", "=?utf-8??abc?=", "=?utf-8??abc?="},
        {"a bad Q escape", "=?utf-8?Q?a=ZZb?=", "=?utf-8?Q?a=ZZb?="},
        {"a Q escape cut short", "=?utf-8?Q?a=4?=", "=?utf-8?Q?a=4?="},
        {"no base64", "=?utf-8?B?!!!?=", "=?utf-8?B?!!!?="},
        {"an 8-bit byte in the encoded text", "=?utf-8?Q?caf\xE9?=", "=?utf-8?Q?caf\xE9?="},
        {"only the start", "=?", "=?"},
        {"the start twice", "=?=?utf-8?Q?a?=", "=?a"},
        {"a lone question mark", "what?=yes", "what?=yes"},
    });
}

TEST(EncodedWords, KeepsLineBreaksAndNulBytesOfTheText)
{
    // The length is given for the strings with a NUL byte, since a string made from the bare
    // literal would end at "a". Decoded line breaks are handed on, so a caller that needs a single
    // line has to expect them.
    expectDecoded({
        {"a decoded line break", "=?utf-8?Q?one=0D=0Atwo?=", "one\r\ntwo"},
        {"a line break in the text", "one\ntwo", "one\ntwo"},
        {"a NUL byte of the text", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"nothing", "", ""},
    });
}

// Decoding keeps one converter per charset open between words and headers (see
// convertToUtf8): each word must still come out as if converted on its own.
TEST(EncodedWords, WordsInManyCharsetsEachComeOutAsTheirOwn)
{
    // The rows build on each other, so their order matters. In the first one the blank before the
    // last word is dropped as one between neighbours, and the blank in the result comes from the
    // underscore inside that word. The unknown charset is asked for twice, the second time in
    // capitals, to show that an earlier failure changes nothing.
    expectDecoded({
        {"four charsets in one header, the first again at the end",
         "=?iso-8859-1?Q?caf=E9?= et =?koi8-r?B?8NLJ18XU?= | =?windows-1252?Q?=80?= =?iso-8859-1?Q?_=E9t=E9?=",
         "caf\xC3\xA9 et \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 | \xE2\x82\xAC \xC3\xA9t\xC3\xA9"},
        // The first word ends in JIS X 0208 without its escape back to ASCII: a converter
        // left in that state would read the second word's "ab" as one Japanese character.
        {"a stateful charset's words each start in its initial state",
         "=?iso-2022-jp?B?GyRCJDMkcw==?= x =?ISO-2022-JP?B?YWI=?=", "\xE3\x81\x93\xE3\x82\x93 x ab"},
        {"the same in two headers", "=?iso-2022-jp?B?YWI=?=", "ab"},
        {"a charset nobody knows keeps its bytes, and the next word is converted",
         "=?x-no-such-charset?Q?caf=E9?= =?iso-8859-1?Q?_caf=E9?=", "caf\xE9 caf\xC3\xA9"},
        {"the unknown charset again", "=?X-NO-SUCH-CHARSET?Q?=E9?=", "\xE9"},
    });
}

} // namespace
} // namespace quellix::imap
