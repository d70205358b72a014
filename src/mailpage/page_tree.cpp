// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_tree.h"

#include "mailpage/page_blanks.h"
#include "text/ascii_case.h"
#include "text/byte_search.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace quellix::mailpage {
namespace {

// Elements the text form writes without an end tag, as the browser host's page script names
// them.
constexpr std::string_view kVoidElements[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                              "input", "link", "meta", "param", "source", "track", "wbr"};

bool isAsciiLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where a tag name or an attribute name ends.
bool endsName(char c) noexcept
{
    return isPageBlank(c) || c == '>' || c == '/' || c == '=';
}

bool isVoid(std::string_view lowerTag) noexcept
{
    return std::find(std::begin(kVoidElements), std::end(kVoidElements), lowerTag) != std::end(kVoidElements);
}

bool holdsRawText(std::string_view lowerTag) noexcept
{
    return lowerTag == "script" || lowerTag == "style";
}

// The four escapes the text form writes into a quoted value.
struct ValueEscape {
    std::string_view written;
    char meant;
};
constexpr ValueEscape kValueEscapes[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};

} // namespace

// One pass over the page: a start tag opens an element (unless void, or too deep), an end tag
// closes the innermost open element of its name and all open inside it, text between tags is
// recorded for the innermost open element.
class PageTree::Reader {
public:
    explicit Reader(PageTree& tree)
        : tree_(tree), page_(tree.page_.substr(0, std::min<std::size_t>(tree.page_.size(), kNone - 1)))
    {
        if (page_.size() != tree.page_.size())
            tree_.complete_ = false;
    }

    void read()
    {
        std::size_t pos = 0;
        while (pos < page_.size() && !full()) {
            const std::size_t open = text::nextByte(page_, pos, '<');
            if (open > pos)
                addText(pos, open);
            if (open == page_.size())
                break;
            pos = readMarkup(open);
        }
        if (pos < page_.size() && full())
            tree_.complete_ = false;
        while (!open_.empty())
            closeTop();
        finishTextOffsets();
    }

private:
    bool full() const noexcept
    {
        return tree_.elements_.size() + tree_.attributes_.size() + tree_.texts_.size() >= kMaxItems;
    }

    // Reads what starts with the "<" at `at` and returns where reading goes on.
    std::size_t readMarkup(std::size_t at)
    {
        const std::string_view rest = page_.substr(at);
        if (rest.starts_with("<!--")) {
            const std::size_t end = page_.find("-->", at + 4);
            return end == std::string_view::npos ? page_.size() : end + 3;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?'))
            return afterNext('>', at);
        if (rest.size() > 2 && rest[1] == '/' && isAsciiLetter(rest[2]))
            return readEndTag(at);
        if (rest.size() > 1 && isAsciiLetter(rest[1]))
            return readStartTag(at);
        // A "<" that starts no markup is text.
        const std::size_t next = text::nextByte(page_, at + 1, '<');
        addText(at, next);
        return next;
    }

    std::size_t afterNext(char c, std::size_t from) const noexcept
    {
        const std::size_t found = text::nextByte(page_, from, c);
        return found == page_.size() ? found : found + 1;
    }

    std::size_t nameEnd(std::size_t from) const noexcept
    {
        while (from < page_.size() && !endsName(page_[from]))
            ++from;
        return from;
    }

    std::size_t readEndTag(std::size_t at)
    {
        const std::size_t nameAt = at + 2;
        const std::string name = text::lowerAscii(page_.substr(nameAt, nameEnd(nameAt) - nameAt));
        const auto opened = openByName_.find(name);
        if (opened != openByName_.end() && opened->second > 0) {
            // The innermost of that name is open: it closes, and whatever is open inside it.
            for (;;) {
                const bool itsName = open_.back().name == name;
                closeTop();
                if (itsName)
                    break;
            }
        }
        return afterNext('>', at);
    }

    std::size_t readStartTag(std::size_t at)
    {
        const std::size_t nameAt = at + 1;
        const std::size_t nameStop = nameEnd(nameAt);
        std::string name = text::lowerAscii(page_.substr(nameAt, nameStop - nameAt));
        const std::uint32_t index = static_cast<std::uint32_t>(tree_.elements_.size());
        const std::uint32_t parent = open_.empty() ? kNone : open_.back().element;
        const auto firstAttribute = static_cast<std::uint32_t>(tree_.attributes_.size());
        const std::size_t end = readAttributes(nameStop);
        tree_.elements_.push_back({static_cast<std::uint32_t>(nameAt), static_cast<std::uint32_t>(nameStop - nameAt),
                                   parent, index + 1, firstAttribute,
                                   static_cast<std::uint32_t>(tree_.attributes_.size()),
                                   static_cast<std::uint32_t>(tree_.texts_.size()),
                                   static_cast<std::uint32_t>(tree_.texts_.size())});
        if (holdsRawText(name))
            return skipRawText(end, name);
        if (isVoid(name) || open_.size() >= kMaxDepth)
            return end;
        ++openByName_[name];
        open_.push_back({index, std::move(name)});
        return end;
    }

    // What SCRIPT and STYLE hold runs to their end tag; they hold no element.
    std::size_t skipRawText(std::size_t from, std::string_view name) const
    {
        for (std::size_t pos = from;; ++pos) {
            pos = page_.find("</", pos);
            if (pos == std::string_view::npos)
                return page_.size();
            if (text::hasFoldedWordAt(page_, pos + 2, name) &&
                (pos + 2 + name.size() == page_.size() || endsName(page_[pos + 2 + name.size()])))
                return afterNext('>', pos);
        }
    }

    // Reads the attributes from the end of the tag name through the ">" that ends the tag (a
    // quoted value may hold one) and returns where the tag ends.
    std::size_t readAttributes(std::size_t pos)
    {
        while (pos < page_.size()) {
            const char c = page_[pos];
            if (c == '>')
                return pos + 1;
            if (isPageBlank(c) || c == '/' || c == '=') {
                ++pos;
                continue;
            }
            const std::size_t nameAt = pos;
            pos = nameEnd(pos);
            Attribute attribute{static_cast<std::uint32_t>(nameAt), static_cast<std::uint32_t>(pos - nameAt),
                                static_cast<std::uint32_t>(pos), 0, false};
            if (pos < page_.size() && page_[pos] == '=') {
                ++pos;
                if (pos < page_.size() && (page_[pos] == '"' || page_[pos] == '\'')) {
                    const char quote = page_[pos];
                    const std::size_t valueAt = pos + 1;
                    const std::size_t close = text::nextByte(page_, valueAt, quote);
                    setValue(attribute, valueAt, close);
                    pos = close == page_.size() ? close : close + 1;
                } else {
                    const std::size_t valueAt = pos;
                    while (pos < page_.size() && !isPageBlank(page_[pos]) && page_[pos] != '>')
                        ++pos;
                    setValue(attribute, valueAt, pos);
                }
            }
            if (!full())
                tree_.attributes_.push_back(attribute);
        }
        return pos;
    }

    void setValue(Attribute& attribute, std::size_t from, std::size_t to)
    {
        const std::string_view value = page_.substr(from, to - from);
        if (value.find('&') == std::string_view::npos) {
            attribute.valueAt = static_cast<std::uint32_t>(from);
            attribute.valueLength = static_cast<std::uint32_t>(value.size());
            return;
        }
        // Read back into the tree's own store, which never outgrows the page.
        attribute.valueReadBack = true;
        attribute.valueAt = static_cast<std::uint32_t>(tree_.unescaped_.size());
        for (std::size_t n = 0; n < value.size();) {
            const auto escape = std::find_if(std::begin(kValueEscapes), std::end(kValueEscapes),
                                             [&](const ValueEscape& e) {
                                                 return value.substr(n).starts_with(e.written);
                                             });
            if (escape == std::end(kValueEscapes)) {
                tree_.unescaped_ += value[n++];
            } else {
                tree_.unescaped_ += escape->meant;
                n += escape->written.size();
            }
        }
        attribute.valueLength = static_cast<std::uint32_t>(tree_.unescaped_.size() - attribute.valueAt);
    }

    void addText(std::size_t from, std::size_t to)
    {
        if (full())
            return;
        tree_.texts_.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)});
    }

    void closeTop()
    {
        Element& element = tree_.elements_[open_.back().element];
        element.subtreeEnd = static_cast<std::uint32_t>(tree_.elements_.size());
        element.textEnd = static_cast<std::uint32_t>(tree_.texts_.size());
        --openByName_[open_.back().name];
        open_.pop_back();
    }

    void finishTextOffsets()
    {
        tree_.textOffsets_.reserve(tree_.texts_.size() + 1);
        std::size_t sum = 0;
        tree_.textOffsets_.push_back(sum);
        for (const Text& piece : tree_.texts_)
            tree_.textOffsets_.push_back(sum += piece.length);
    }

    struct OpenElement {
        std::uint32_t element;
        std::string name; // lower case
    };

    PageTree& tree_;
    std::string_view page_;
    std::vector<OpenElement> open_;
    // How many elements of each (lower-case) name are open: an end tag with none closes
    // nothing, found without looking through the open elements.
    std::unordered_map<std::string, std::size_t> openByName_;
};

PageTree::PageTree(std::string_view page) : page_(page)
{
    Reader(*this).read();
}

std::string_view PageTree::tag(std::size_t element) const noexcept
{
    return page_.substr(elements_[element].tagAt, elements_[element].tagLength);
}

bool PageTree::hasTag(std::size_t element, std::string_view name) const noexcept
{
    return text::equalsIgnoringAsciiCase(tag(element), name);
}

std::optional<std::string_view> PageTree::attribute(std::size_t element, std::string_view name) const noexcept
{
    const Element& e = elements_[element];
    for (std::uint32_t n = e.firstAttribute; n < e.attributeEnd; ++n) {
        const Attribute& a = attributes_[n];
        if (!text::equalsIgnoringAsciiCase(page_.substr(a.nameAt, a.nameLength), name))
            continue;
        const std::string_view store = a.valueReadBack ? std::string_view(unescaped_) : page_;
        return store.substr(a.valueAt, a.valueLength);
    }
    return std::nullopt;
}

std::size_t PageTree::textLength(std::size_t element) const noexcept
{
    return textOffsets_[elements_[element].textEnd] - textOffsets_[elements_[element].firstText];
}

std::string PageTree::text(std::size_t element) const
{
    std::string whole;
    whole.reserve(textLength(element));
    for (std::uint32_t n = elements_[element].firstText; n < elements_[element].textEnd; ++n)
        whole += page_.substr(texts_[n].at, texts_[n].length);
    return whole;
}

} // namespace quellix::mailpage
