// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/charset_conversion.h"

#include <cerrno>
#include <iconv.h>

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

private:
    iconv_t handle_;
};

} // namespace

std::string convertToUtf8(std::string_view bytes, std::string_view charset)
{
    // RFC 2231 lets an encoded word name its language after the charset: "utf-8*en".
    const std::string name(charset.substr(0, charset.find('*')));
    Converter converter(name);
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
