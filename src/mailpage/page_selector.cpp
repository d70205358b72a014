// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_selector.h"

#include "mailpage/page_blanks.h"
#include "text/ascii_case.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace quellix::mailpage {
namespace {

// The parts of one selector between combinators are tracked as bits of a 64-bit word.
constexpr std::size_t kMaxCompounds = 64;

bool isNameStart(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) noexcept
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// The words of a class attribute (or any list of words) hold `word`.
bool holdsWord(std::string_view list, std::string_view word) noexcept
{
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && isPageBlank(list[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < list.size() && !isPageBlank(list[pos]))
            ++pos;
        if (pos > start && list.substr(start, pos - start) == word)
            return true;
    }
    return false;
}

class SelectorProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

class PageSelector::Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    PageSelector read()
    {
        PageSelector selector;
        skipBlanks();
        if (atEnd())
            fail("the selector is empty");
        for (;;) {
            skipBlanks();
            if (atEnd() || peek() == ',')
                malformed("nothing before ','");
            selector.alternatives_.push_back(readComplex());
            if (atEnd())
                return selector;
            ++pos_; // the ',' that readComplex stopped at
            if (skipBlanks(), atEnd())
                malformed("nothing after ','");
        }
    }

private:
    Complex readComplex()
    {
        Complex complex;
        complex.compounds.push_back(readCompound());
        complex.childOf.push_back(false);
        for (;;) {
            const bool blank = skipBlanks();
            if (atEnd() || peek() == ',')
                return complex;
            bool child = false;
            if (peek() == '>') {
                child = true;
                ++pos_;
                skipBlanks();
                if (atEnd() || peek() == ',')
                    malformed("nothing after '>'");
            } else if (peek() == '+' || peek() == '~') {
                fail("unsupported combinator '" + std::string(1, peek()) + "' in \"" + std::string(text_) + "\"");
            } else if (!blank) {
                unexpected();
            }
            if (complex.compounds.size() == kMaxCompounds)
                fail("selector \"" + std::string(text_) + "\" has more than " + std::to_string(kMaxCompounds) +
                     " parts");
            complex.compounds.push_back(readCompound());
            complex.childOf.push_back(child);
        }
    }

    Compound readCompound()
    {
        Compound compound;
        bool any = false;
        if (!atEnd() && peek() == '*') {
            ++pos_;
            any = true;
        } else if (!atEnd() && isNameStart(peek())) {
            compound.tag = text::lowerAscii(readName());
            any = true;
        }
        while (!atEnd()) {
            const char c = peek();
            if (c == '#' || c == '.') {
                ++pos_;
                if (atEnd() || !startsName())
                    malformed(std::string("'") + c + "' needs a name");
                compound.tests.push_back({c == '#' ? "id" : "class", std::string(readName()),
                                          c == '#' ? AttributeTest::Operator::Equals
                                                   : AttributeTest::Operator::HasWord});
            } else if (c == '[') {
                compound.tests.push_back(readAttributeTest());
            } else if (c == ':') {
                const std::size_t start = pos_;
                while (!atEnd() && peek() == ':')
                    ++pos_;
                while (!atEnd() && isNameChar(peek()))
                    ++pos_;
                unsupported(text_.substr(start, pos_ - start));
            } else {
                break;
            }
            any = true;
        }
        if (!any)
            unexpected();
        return compound;
    }

    AttributeTest readAttributeTest()
    {
        ++pos_; // '['
        skipBlanks();
        if (atEnd() || !startsName())
            malformed("'[' needs an attribute name");
        AttributeTest test;
        test.name = text::lowerAscii(readName());
        skipBlanks();
        if (atEnd())
            malformed("'[' is not closed");
        if (peek() == ']') {
            ++pos_;
            return test;
        }
        test.op = readOperator();
        skipBlanks();
        if (atEnd())
            malformed("'[' is not closed");
        if (peek() == '"' || peek() == '\'')
            test.value = readString();
        else if (startsName())
            test.value = readName();
        else
            malformed("the attribute value is neither a name nor quoted");
        skipBlanks();
        if (atEnd())
            malformed("'[' is not closed");
        if (isNameStart(peek()))
            fail("unsupported attribute flag '" + std::string(readName()) + "' in \"" + std::string(text_) + "\"");
        if (peek() != ']')
            unexpected();
        ++pos_;
        return test;
    }

    AttributeTest::Operator readOperator()
    {
        using Op = AttributeTest::Operator;
        const char c = peek();
        if (c == '=') {
            ++pos_;
            return Op::Equals;
        }
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '=') {
            pos_ += 2;
            switch (c) {
            case '~':
                return Op::HasWord;
            case '^':
                return Op::StartsWith;
            case '$':
                return Op::EndsWith;
            case '*':
                return Op::Contains;
            default:
                unsupported(text_.substr(pos_ - 2, 2));
            }
        }
        unexpected();
    }

    std::string readString()
    {
        const char quote = peek();
        std::string value;
        for (++pos_; !atEnd() && peek() != quote; ++pos_) {
            if (peek() == '\\')
                unsupported("\\");
            value += peek();
        }
        if (atEnd())
            malformed("a quoted value is not closed");
        ++pos_;
        return value;
    }

    bool startsName() const noexcept
    {
        const char c = peek();
        if (isNameStart(c))
            return true;
        // "-x" and "--x" start names; "-1" does not.
        return c == '-' && pos_ + 1 < text_.size() && (isNameStart(text_[pos_ + 1]) || text_[pos_ + 1] == '-');
    }

    std::string_view readName()
    {
        const std::size_t start = pos_;
        while (!atEnd() && isNameChar(peek()))
            ++pos_;
        if (!atEnd() && peek() == '\\')
            unsupported("\\");
        return text_.substr(start, pos_ - start);
    }

    bool skipBlanks() noexcept
    {
        const std::size_t start = pos_;
        while (!atEnd() && isPageBlank(peek()))
            ++pos_;
        return pos_ > start;
    }

    bool atEnd() const noexcept { return pos_ >= text_.size(); }
    char peek() const noexcept { return text_[pos_]; }

    [[noreturn]] void fail(const std::string& why) const { throw SelectorProblem(why); }

    [[noreturn]] void unsupported(std::string_view what) const
    {
        fail("unsupported selector '" + std::string(what) + "' in \"" + std::string(text_) + "\"");
    }

    [[noreturn]] void malformed(const std::string& why) const
    {
        fail("malformed selector \"" + std::string(text_) + "\": " + why);
    }

    [[noreturn]] void unexpected() const
    {
        if (atEnd())
            malformed("it ends too soon");
        malformed("unexpected '" + std::string(1, peek()) + "' at character " + std::to_string(pos_ + 1));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

PageSelector::Parse PageSelector::parse(std::string_view text)
{
    try {
        return {Parser(text).read(), {}};
    } catch (const SelectorProblem& problem) {
        return {std::nullopt, problem.what()};
    }
}

namespace {

bool passes(const PageTree& tree, std::size_t element, const auto& test)
{
    using Op = typename std::remove_cvref_t<decltype(test)>::Operator;
    const std::optional<std::string_view> value = tree.attribute(element, test.name);
    if (!value)
        return false;
    const std::string_view wanted = test.value;
    switch (test.op) {
    case Op::Present:
        return true;
    case Op::Equals:
        return *value == wanted;
    case Op::HasWord:
        return holdsWord(*value, wanted);
    case Op::StartsWith:
        return !wanted.empty() && value->starts_with(wanted);
    case Op::EndsWith:
        return !wanted.empty() && value->ends_with(wanted);
    case Op::Contains:
        return !wanted.empty() && value->find(wanted) != std::string_view::npos;
    }
    return false;
}

bool passesAll(const PageTree& tree, std::size_t element, const auto& compound)
{
    if (!compound.tag.empty() && !tree.hasTag(element, compound.tag))
        return false;
    for (const auto& test : compound.tests) {
        if (!passes(tree, element, test))
            return false;
    }
    return true;
}

} // namespace

SelectorMatches::SelectorMatches(const PageTree& tree, const PageSelector& selector) : tree_(tree)
{
    const std::size_t count = tree.elementCount();
    std::vector<bool> matched(count, false);
    // The elements around the one looked at, with what each matched: bit k of `own` when
    // compounds 0..k match it and elements around it as the combinators ask, and of `around`
    // when that holds of it or of any element around it.
    struct Level {
        std::size_t element;
        std::uint64_t own;
        std::uint64_t around;
    };
    std::vector<Level> levels;
    for (const auto& complex : selector.alternatives_) {
        const std::size_t last = complex.compounds.size() - 1;
        levels.clear();
        for (std::size_t e = 0; e < count; ++e) {
            while (!levels.empty() && tree.subtreeEnd(levels.back().element) <= e)
                levels.pop_back();
            const std::uint64_t parentOwn = levels.empty() ? 0 : levels.back().own;
            const std::uint64_t parentAround = levels.empty() ? 0 : levels.back().around;
            std::uint64_t own = 0;
            for (std::size_t k = 0; k <= last; ++k) {
                const bool before = k == 0 || (((complex.childOf[k] ? parentOwn : parentAround) >> (k - 1)) & 1) != 0;
                if (before && passesAll(tree, e, complex.compounds[k]))
                    own |= std::uint64_t{1} << k;
            }
            if ((own >> last) & 1)
                matched[e] = true;
            levels.push_back({e, own, own | parentAround});
        }
    }
    next_.assign(count + 1, static_cast<std::uint32_t>(count));
    for (std::size_t e = count; e-- > 0;)
        next_[e] = matched[e] ? static_cast<std::uint32_t>(e) : next_[e + 1];
}

std::size_t SelectorMatches::first() const noexcept
{
    return next_[0] < tree_.elementCount() ? next_[0] : PageTree::kNoElement;
}

std::size_t SelectorMatches::firstIn(std::size_t root) const noexcept
{
    const std::size_t found = next_[root + 1];
    return found < tree_.subtreeEnd(root) ? found : PageTree::kNoElement;
}

} // namespace quellix::mailpage
