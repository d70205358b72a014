// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/reg_file_format.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quellix {
namespace {

// Turns registry-export text into keys with typed values, and such keys back into text. On the way
// in, parseRegFile cuts the text into lines and hands each key or value line to a reader that
// stores its result in one Collector, so a value lands under the key line read last before it. Any
// reader or helper gives up by throwing a Fault, which parseRegFile turns into a failure with a
// line number. On the way out, formatRegFile sorts pointers to keys and values and writes each one
// in the form the readers accept, so the quoting, dword and hex rules of both directions must be
// changed together.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Lower case for the match in readKeyLine that ignores case; kHive is the spelling written out.
constexpr std::string_view kHiveFolded = "hkey_current_user";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kHexDigits[] = "0123456789abcdef";

// A fault in the entry being read; caught once, in parseRegFile, with its line number.
struct Fault {
    std::string reason;
};

bool isControlByte(char c) noexcept
{
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative, fall
    // below 0x20 and count as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool isBlank(char c) noexcept
{
    // '\r' counts as blank because splitLines cuts at '\n' alone and leaves it at the end of each
    // CRLF line.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char folded = text::foldAscii(c);
    if (folded >= 'a' && folded <= 'f')
        return folded - 'a' + 10;
    return -1;
}

// The byte written by the two hex digits at `pos`, or -1.
int hexByteAt(std::string_view s, std::size_t pos) noexcept
{
    if (pos + 2 > s.size())
        return -1;
    const int high = hexValue(s[pos]);
    const int low = hexValue(s[pos + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void appendHexByte(std::string& out, std::uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// Reads the quoted text whose opening quote is at `pos`, and moves `pos` past its closing
// quote.
std::string readQuoted(std::string_view line, std::size_t& pos)
{
    // The opening quote is skipped without a test, so the caller must have seen it at `pos`. After
    // a Fault, `pos` is left somewhere inside the text.
    std::string out;
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash that ends the line has nothing to escape, so it is reported as an unclosed
        // quote.
        if (pos == line.size())
            break;
        const char escaped = line[pos++];
        if (escaped == '\\' || escaped == '"') {
            out += escaped;
        } else if (escaped == 'x' && hexByteAt(line, pos) >= 0) {
            // Exactly two digits are taken, so "\x0a1" is a line feed followed by the character 1.
            out += static_cast<char>(hexByteAt(line, pos));
            pos += 2;
        } else {
            throw Fault{"a backslash is followed by something other than \\, \" or xHH"};
        }
    }
    throw Fault{"a quote is not closed"};
}

void appendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (isControlByte(c)) {
            // A raw line feed would break the entry in two, since the parser splits lines before
            // it looks at quotes.
            out += "\\x";
            appendHexByte(out, static_cast<std::uint8_t>(c));
        } else {
            out += c;
        }
    }
    out += '"';
}

std::uint32_t parseNumber(std::string_view digits)
{
    // Eight digits of four bits fill 32 bits exactly, so the sum below cannot overflow.
    if (digits.size() != 8)
        throw Fault{"a dword is not written as exactly 8 hex digits"};
    std::uint32_t number = 0;
    for (const char c : digits) {
        const int digit = hexValue(c);
        if (digit < 0)
            throw Fault{"a dword is not written as exactly 8 hex digits"};
        // For 0000001f the last two steps give 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
        number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    return number;
}

RegBytes parseByteList(std::string_view list)
{
    RegBytes bytes;
    list = trimmed(list);
    // "hex:" with nothing after it is a valid value of no bytes, and DataWriter writes an empty
    // one that way.
    if (list.empty())
        return bytes;
    for (;;) {
        // Without a comma, `comma` is npos and substr takes the rest as the last item. A trailing
        // comma, as in "2c,", leaves an empty item and so is a Fault.
        const std::size_t comma = list.find(',');
        const std::string_view item = trimmed(list.substr(0, comma));
        if (item.size() != 2 || hexByteAt(item, 0) < 0)
            throw Fault{"a byte list is not two-digit hex bytes separated by commas"};
        bytes.push_back(static_cast<std::uint8_t>(hexByteAt(item, 0)));
        if (comma == std::string_view::npos)
            return bytes;
        list.remove_prefix(comma + 1);
    }
}

// Collects the keys and values in file order, merging repeats the way the registry merges
// an import.
class Collector {
public:
    bool hasKey() const { return current_ < keys_.size(); }

    void openKey(std::string path)
    {
        // The size is the index a new key is about to get; for a path already known, try_emplace
        // ignores it and `found` keeps the old index. A repeated key line therefore reopens the
        // first key.
        auto [found, added] = keyIndex_.try_emplace(text::lowerAscii(path), keys_.size());
        if (added) {
            keys_.push_back(RegKey{std::move(path), {}});
            // Grows in step with keys_, because both are indexed by current_.
            valueIndex_.emplace_back();
        }
        current_ = found->second;
    }

    void setValue(std::string name, RegData data)
    {
        // Needs an open key, which readValueLine checks through hasKey. "A"=dword:00000001
        // followed by "a"=dword:00000002 leaves one value, named A and holding 2, in the place of
        // the first.
        auto& values = keys_[current_].values;
        auto [found, added] = valueIndex_[current_].try_emplace(text::lowerAscii(name), values.size());
        if (added)
            values.push_back(RegValue{std::move(name), std::move(data)});
        else
            values[found->second].data = std::move(data);
    }

    std::vector<RegKey> take() { return std::move(keys_); }

private:
    std::vector<RegKey> keys_;
    std::unordered_map<std::string, std::size_t> keyIndex_;
    std::vector<std::unordered_map<std::string, std::size_t>> valueIndex_;
    // The largest index, so hasKey is false until the first openKey.
    std::size_t current_ = static_cast<std::size_t>(-1);
};

std::vector<std::string_view> splitLines(std::string_view text)
{
    // The result has at least one line, even for empty text, so front() may be called on it. The
    // views point into the caller's text and must not outlive it.
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

void readKeyLine(std::string_view line, Collector& collector)
{
    // Also turns away a lone "[", so the line has at least two characters and the size below
    // cannot wrap.
    if (line.back() != ']')
        throw Fault{"a key line does not end with ']'"};
    std::string_view path = line.substr(1, line.size() - 2);
    if (!text::hasFoldedWordAt(path, 0, kHiveFolded))
        throw Fault{"a key is not under HKEY_CURRENT_USER"};
    path.remove_prefix(kHiveFolded.size());
    // The hive name must end here or be followed by a backslash; otherwise HKEY_CURRENT_USERS
    // would pass as a key of this hive.
    if (!path.empty() && path.front() != '\\')
        throw Fault{"a key is not under HKEY_CURRENT_USER"};
    if (!isWritableRegKeyPath(path))
        throw Fault{"a key name holds a control character"};
    collector.openKey(normalizeRegKeyPath(path));
}

// Reads the value line at `lines[index]`; a byte list that goes on over further lines moves
// `index` to its last line.
void readValueLine(const std::vector<std::string_view>& lines, std::size_t& index, Collector& collector)
{
    if (!collector.hasKey())
        throw Fault{"a value comes before any key"};
    const std::string_view line = trimmed(lines[index]);
    std::size_t pos = 0;
    // Stays empty for "@", so a name written as "" means the same unnamed value.
    std::string name;
    if (line.front() == '@')
        pos = 1;
    else
        name = readQuoted(line, pos);
    // No blanks are allowed around '='. Past this test `pos` is inside the line, so the substr
    // below stays in range even when nothing follows.
    if (pos == line.size() || line[pos] != '=')
        throw Fault{"a value name is not followed by '='"};
    const std::string_view data = line.substr(pos + 1);

    if (!data.empty() && data.front() == '"') {
        pos = 0;
        std::string textValue = readQuoted(data, pos);
        if (pos != data.size())
            throw Fault{"there is more on the line after a quoted text"};
        collector.setValue(std::move(name), std::move(textValue));
    } else if (text::hasFoldedWordAt(data, 0, "dword:")) {
        collector.setValue(std::move(name), parseNumber(data.substr(6)));
    } else if (text::hasFoldedWordAt(data, 0, "hex:")) {
        std::string list(data.substr(4));
        // "hex:2c,\" followed by "  00,00" becomes "2c,00,00". Trimming each added line uncovers a
        // backslash that stands before blanks or a '\r'. The lines taken here are not tested as
        // comments or keys.
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            if (index + 1 == lines.size())
                throw Fault{"a byte list goes on past the end of the file"};
            list += trimmed(lines[++index]);
        }
        collector.setValue(std::move(name), parseByteList(list));
    } else {
        throw Fault{"a value is neither a quoted text, a dword nor a hex byte list"};
    }
}

// Orders key paths by their parts: "A\B" comes before "A B", as a tree lists them.
bool keyPathLess(const std::string& a, const std::string& b)
{
    const auto rank = [](char c) {
        // -1 ranks below every byte; by plain byte order a space (0x20) would come before the
        // backslash (0x5C). A parent still precedes its children, as the shorter of two paths that
        // agree so far.
        return c == '\\' ? -1 : static_cast<int>(static_cast<unsigned char>(text::foldAscii(c)));
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

bool valueNameLess(const std::string& a, const std::string& b)
{
    // Unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed. The empty
    // name comes first, which puts the "@" line at the top of its key.
    const auto rank = [](char c) { return static_cast<unsigned char>(text::foldAscii(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

// std::visit picks the overload for the type a RegData holds, so each type in that variant needs
// one here.
struct DataWriter {
    std::string& out;

    void operator()(const std::string& textValue) const { appendQuoted(out, textValue); }

    void operator()(std::uint32_t number) const
    {
        out += "dword:";
        // Goes from the highest four bits to the lowest, which gives the eight digits parseNumber
        // demands: 31 becomes 0000001f. `shift` must be signed for the loop to end, at -4.
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(number >> shift) & 0x0F];
    }

    void operator()(const RegBytes& bytes) const
    {
        out += "hex:";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                out += ',';
            appendHexByte(out, bytes[i]);
        }
    }
};

} // namespace

RegParseResult parseRegFile(std::string_view text)
{
    if (text.empty())
        return {{}, RegParseFailure{1, "the file is empty"}};
    // Has to go before the header test, since trimmed() does not remove these bytes.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    const std::vector<std::string_view> lines = splitLines(text);
    if (trimmed(lines.front()) != kHeader)
        return {{}, RegParseFailure{1, "the first line is not \"" + std::string(kHeader) + "\""}};

    Collector collector;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        // Taken before readValueLine can move `index`, so a fault in a continued byte list names
        // the line where the value starts.
        const std::size_t lineNumber = index + 1;
        const std::string_view line = trimmed(lines[index]);
        try {
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[')
                readKeyLine(line, collector);
            else if (line.front() == '"' || line.front() == '@')
                readValueLine(lines, index, collector);
            else
                throw Fault{"the line is neither a key, a value nor a comment"};
        } catch (const Fault& fault) {
            // Drops the keys collected so far; the caller gets all of the file or none of it.
            return {{}, RegParseFailure{lineNumber, fault.reason}};
        }
    }
    return {collector.take(), std::nullopt};
}

std::string formatRegFile(const std::vector<RegKey>& keys)
{
    // Pointers are sorted in place of the keys, which leaves the caller's order alone and copies
    // no values. They hold only while `keys` is unchanged.
    std::vector<const RegKey*> sortedKeys;
    for (const auto& key : keys)
        sortedKeys.push_back(&key);
    std::stable_sort(sortedKeys.begin(), sortedKeys.end(),
                     [](const RegKey* a, const RegKey* b) { return keyPathLess(a->path, b->path); });

    std::string out(kHeader);
    out += '\n';
    for (const RegKey* key : sortedKeys) {
        out += "\n[";
        out += kHive;
        // The root has an empty path and is written without a backslash, as [HKEY_CURRENT_USER].
        if (!key->path.empty()) {
            out += '\\';
            out += key->path;
        }
        out += "]\n";

        std::vector<const RegValue*> sortedValues;
        for (const auto& value : key->values)
            sortedValues.push_back(&value);
        std::stable_sort(sortedValues.begin(), sortedValues.end(),
                         [](const RegValue* a, const RegValue* b) { return valueNameLess(a->name, b->name); });
        for (const RegValue* value : sortedValues) {
            if (value->name.empty())
                out += '@';
            else
                appendQuoted(out, value->name);
            out += '=';
            std::visit(DataWriter{out}, value->data);
            out += '\n';
        }
    }
    return out;
}

std::string normalizeRegKeyPath(std::string_view path)
{
    std::string normalized;
    while (!path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        // Leading, trailing and doubled backslashes show up as empty parts and are skipped:
        // "\A\\B\" is cut into "", "A", "" and "B" and gives "A\B". A path of backslashes alone
        // gives "", the root.
        if (!part.empty()) {
            if (!normalized.empty())
                normalized += '\\';
            normalized += part;
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return normalized;
}

bool isWritableRegKeyPath(std::string_view path) noexcept
{
    // An empty path passes, as the root needs.
    return std::none_of(path.begin(), path.end(), isControlByte);
}

} // namespace quellix
