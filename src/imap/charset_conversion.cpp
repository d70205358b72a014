// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/charset_conversion.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <vector>

namespace quellix::imap {
namespace {

// iconv, not libetpan's charconv: charconv turns a byte it cannot convert into "?" and drops
// an incomplete character at the end, and the caller cannot tell that anything was lost.
class Converter {
public:
    explicit Converter(const std::string& charset) : handle_(::iconv_open("UTF-8", charset.c_str())) {}
    ~Converter()
    {
        if (known())
            ::iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool known() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `bytes` to their end, appending to `out`; returns the bytes left over when
    // iconv stopped at one it cannot convert (EILSEQ) or at an incomplete character (EINVAL).
    std::string_view convertUntilStuck(std::string_view bytes, std::string& out)
    {
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[1024];
        while (true) {
            char* outPos = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = ::iconv(handle_, inLeft == 0 ? nullptr : &in, &inLeft, &outPos, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(outPos - buffer));
            if (result != static_cast<std::size_t>(-1)) {
                if (inLeft == 0)
                    return {};
                continue;
            }
            if (error != E2BIG)
                return {in, inLeft};
        }
    }

    // Back to the charset's initial state, whatever an earlier conversion left.
    void reset() noexcept
    {
        if (known())
            ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }

private:
    iconv_t handle_;
};

// The converters this thread used last, the latest last; a charset iconv does not know is
// kept too, so that it is not looked for again at every word. Opening a converter costs far
// more than a word's conversion (iconv_open looks the charset up among the system's modules).
class KeptConverters {
public:
    // The converter of `charset` (as the caller gave it; iconv takes any case), reset.
    Converter& converterFor(const std::string& charset)
    {
        const std::string key = text::lowerAscii(charset);
        auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.key == key; });
        if (found == kept_.end()) {
            if (kept_.size() == kConvertersKept)
                kept_.erase(kept_.begin());
            kept_.push_back(Kept{key, std::make_unique<Converter>(charset)});
        } else {
            std::rotate(found, found + 1, kept_.end());
        }
        Converter& converter = *kept_.back().converter;
        converter.reset();
        return converter;
    }

    std::size_t size() const noexcept { return kept_.size(); }

private:
    struct Kept {
        std::string key;
        std::unique_ptr<Converter> converter;
    };
    std::vector<Kept> kept_;
};

// One thread's own: an iconv descriptor carries the state of the conversion under way.
thread_local KeptConverters keptConverters;

} // namespace

std::size_t convertersKept()
{
    return keptConverters.size();
}

std::string convertToUtf8(std::string_view bytes, std::string_view charset)
{
    // RFC 2231 lets an encoded word name its language after the charset: "utf-8*en".
    const std::string name(charset.substr(0, charset.find('*')));
    Converter& converter = keptConverters.converterFor(name);
    if (!converter.known())
        return std::string(bytes);
    std::string out;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        rest = converter.convertUntilStuck(rest, out);
        if (rest.empty())
            break;
        // The byte iconv stopped at goes over as it is; a stateful charset keeps its state.
        out += rest.front();
        rest.remove_prefix(1);
    }
    // Ends a stateful charset's last character (ISO-2022-JP: back to ASCII).
    converter.convertUntilStuck({}, out);
    return out;
}

} // namespace quellix::imap
