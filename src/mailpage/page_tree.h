// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A saved page's elements, read from the text form the browser host gives of a document: tag
// names in upper case, a simple attribute value bare and any other in double quotes with
// & " < > escaped, void elements without an end tag, text escaped (& < > and the no-break
// space), SCRIPT and STYLE as they are, comments kept. Such a text closes every element it
// opens; a page written by anyone else, or cut short, may not, and is read all the same: an
// element that never closes holds the rest of the page, an end tag that closes nothing open
// is passed over, and a start tag never closes another element. Comments, declarations and
// what SCRIPT and STYLE hold are no text of the page.
//
// Reading takes time in proportion to the page. What the tree keeps is bounded too: elements
// open inside kMaxDepth others hold nothing (what follows them belongs to their parent), and
// after kMaxItems elements, attributes and texts the rest of the page is not read (complete()
// is then false). Pages beyond 4 GiB are read up to there.
namespace quellix::mailpage {

class PageTree {
public:
    static constexpr std::size_t kMaxDepth = 512;
    static constexpr std::size_t kMaxItems = std::size_t{1} << 22;
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    // Reads `page`, which must outlive the tree: names and texts are views into it.
    explicit PageTree(std::string_view page);

    // The page read.
    std::string_view page() const noexcept { return page_; }

    // The elements in document order, numbered from 0: each one's descendants follow it.
    std::size_t elementCount() const noexcept { return elements_.size(); }

    // The tag name as the page writes it.
    std::string_view tag(std::size_t element) const noexcept;
    // True when the tag name is `name` (ASCII letters in any case).
    bool hasTag(std::size_t element, std::string_view name) const noexcept;
    // The element around this one, or kNoElement at the top of the page.
    std::size_t parent(std::size_t element) const noexcept
    {
        const std::uint32_t above = elements_[element].parent;
        return above == kNone ? kNoElement : above;
    }
    // One past the last of its descendants: they are the elements after it up to there.
    std::size_t subtreeEnd(std::size_t element) const noexcept { return elements_[element].subtreeEnd; }

    // The value of the element's first attribute of this name (ASCII letters in any case),
    // with &amp; &quot; &lt; &gt; read back as the characters they stand for; nullopt when it
    // has none. A view into the page or into the tree.
    std::optional<std::string_view> attribute(std::size_t element, std::string_view name) const noexcept;

    // Everything the element holds as text, its descendants' included, in page order and in
    // the page's escaped form.
    std::string text(std::size_t element) const;
    // That text's length in bytes, without putting it together.
    std::size_t textLength(std::size_t element) const noexcept;

    // False when the page was larger than the tree keeps.
    bool complete() const noexcept { return complete_; }

private:
    struct Element {
        std::uint32_t tagAt;
        std::uint32_t tagLength;
        std::uint32_t parent;
        std::uint32_t subtreeEnd;
        std::uint32_t firstAttribute;
        std::uint32_t attributeEnd;
        std::uint32_t firstText;
        std::uint32_t textEnd;
    };
    struct Attribute {
        std::uint32_t nameAt;
        std::uint32_t nameLength;
        std::uint32_t valueAt; // in the page, or in unescaped_ when read back
        std::uint32_t valueLength;
        bool valueReadBack;
    };
    struct Text {
        std::uint32_t at;
        std::uint32_t length;
    };
    class Reader;
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    std::string_view page_;
    std::vector<Element> elements_;
    std::vector<Attribute> attributes_;
    std::vector<Text> texts_;
    // The attribute values that held escapes, read back, one after another.
    std::string unescaped_;
    // Each text's offset in the element's whole text: the sum of the lengths before it.
    std::vector<std::size_t> textOffsets_;
    bool complete_ = true;
};

} // namespace quellix::mailpage
