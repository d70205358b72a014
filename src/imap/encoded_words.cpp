// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/encoded_words.h"

#include "imap/charset_conversion.h"
#include "text/ascii_case.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quellix::imap {
namespace {

constexpr std::string_view kBlanks = " \t";

struct EncodedWord {
    std::size_t end = 0; // where the text after the word begins
    std::string charset;
    std::string bytes; // the Q or B text decoded, not yet converted
};

bool isHexDigit(char c) noexcept
{
    const char lower = text::foldAscii(c);
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

// A charset name: printable ASCII except the characters that end or delimit one. A '.' is
// taken, as libetpan takes it: names such as "ANSI_X3.4-1968" hold one.
bool isCharsetCharacter(char c) noexcept
{
    return c > ' ' && c < 0x7F && std::string_view("()<>@,;:\"/[]?=").find(c) == std::string_view::npos;
}

bool isBase64Character(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// The encoded text of a well-made word, from `pos` up to its "?=": where that "?=" stands, or
// nothing.
std::optional<std::size_t> encodedTextEnd(std::string_view text, std::size_t pos, char encoding)
{
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '?')
            return (i + 1 < text.size() && text[i + 1] == '=') ? std::optional(i) : std::nullopt;
        if (c <= ' ' || c >= 0x7F)
            return std::nullopt;
        if (encoding == 'b' && !isBase64Character(c))
            return std::nullopt;
        if (encoding == 'q' && c == '=') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return std::nullopt;
            i += 2;
        }
    }
    return std::nullopt;
}

// The whole, well-made encoded word at `pos`, its Q or B text decoded by libetpan; nothing when
// none stands there.
std::optional<EncodedWord> encodedWordAt(std::string_view text, std::size_t pos)
{
    if (text.substr(pos, 2) != "=?")
        return std::nullopt;
    std::size_t i = pos + 2;
    while (i < text.size() && isCharsetCharacter(text[i]))
        ++i;
    if (i == pos + 2 || i + 3 > text.size() || text[i] != '?' || text[i + 2] != '?')
        return std::nullopt;
    const char encoding = text::foldAscii(text[i + 1]);
    if (encoding != 'q' && encoding != 'b')
        return std::nullopt;
    const auto textEnd = encodedTextEnd(text, i + 3, encoding);
    if (!textEnd)
        return std::nullopt;

    // libetpan is given the word alone: on a longer text it also joins the words that follow,
    // and it reads past a missing "?=" to the end.
    const std::string word(text.substr(pos, *textEnd + 2 - pos));
    std::size_t index = 0;
    mailmime_encoded_word* parsed = nullptr;
    int hasFoldingWhiteSpace = 0;
    int missingClosingQuote = 0;
    if (mailmime_encoded_word_parse(word.data(), word.size(), &index, &parsed, &hasFoldingWhiteSpace,
                                    &missingClosingQuote) != MAILIMF_NO_ERROR) {
        return std::nullopt;
    }
    const std::unique_ptr<mailmime_encoded_word, decltype(&mailmime_encoded_word_free)> owned(
        parsed, &mailmime_encoded_word_free);
    if (index != word.size())
        return std::nullopt;
    // libetpan hands the decoded bytes over as a C string: a word that decodes to a NUL ends there.
    return EncodedWord{*textEnd + 2, parsed->wd_charset, parsed->wd_text};
}

// Neighbouring encoded words in one charset, their bytes joined until they are converted.
class WordRun {
public:
    // Adds `word` when it is in the run's charset (or the run is empty) and returns true.
    bool join(const EncodedWord& word)
    {
        if (!charset_.empty() && !text::equalsIgnoringAsciiCase(charset_, word.charset))
            return false;
        charset_ = word.charset;
        bytes_ += word.bytes;
        return true;
    }

    // Appends the run's text converted to `out` and empties the run.
    void flushInto(std::string& out)
    {
        if (charset_.empty())
            return;
        out += convertToUtf8(bytes_, charset_);
        charset_.clear();
        bytes_.clear();
    }

private:
    std::string charset_;
    std::string bytes_;
};

} // namespace

std::string decodeEncodedWords(std::string_view text)
{
    std::string out;
    WordRun run;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t candidate = std::min(text.find("=?", pos), text.size());
        if (candidate > pos) {
            run.flushInto(out);
            out.append(text.substr(pos, candidate - pos));
            pos = candidate;
            continue;
        }
        std::optional<EncodedWord> word = encodedWordAt(text, pos);
        if (!word) {
            run.flushInto(out);
            out += text[pos++];
            continue;
        }
        // The word and each word after it that only blanks part from it, every word read once.
        while (word) {
            if (!run.join(*word)) {
                run.flushInto(out);
                run.join(*word);
            }
            pos = word->end;
            const std::size_t next = std::min(text.find_first_not_of(kBlanks, pos), text.size());
            word = encodedWordAt(text, next);
            if (word)
                pos = next;
        }
    }
    run.flushInto(out);
    return out;
}

} // namespace quellix::imap
