// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellix::imap {

// Follows the framing of a server's answers as their bytes arrive, before libetpan reads
// them: lines end in CRLF; a line whose last characters before the CRLF are "{N}" (or
// "{N+}") is followed by N bytes of literal, after which the line goes on. It refuses an
// answer that passes one of the bounds in answer_bounds.h.
class AnswerFraming {
public:
    // A new command was sent: the bounds per command start again. The framing itself goes
    // on, since an answer may still be under way.
    void commandSent();

    // Takes the next bytes from the server; false once they pass a bound, and refusal()
    // says which. After a refusal every call is refused.
    bool take(std::string_view bytes);

    // Why the answer was refused, as the end of a sentence ("it sent ..."); empty before.
    const std::string& refusal() const noexcept { return refusal_; }

private:
    bool refuse(std::string why);
    bool endOfLine();

    // What the characters of the line so far say of a literal announced at its end.
    enum class Announcement { None, Open, Digits, Plus, Closed };

    std::uint64_t literalLeft_ = 0;
    std::size_t lineBytes_ = 0;
    bool atAnswerStart_ = true;
    bool afterCr_ = false;
    Announcement announcement_ = Announcement::None;
    std::uint64_t announced_ = 0;
    std::size_t commandBytes_ = 0;
    std::size_t untagged_ = 0;
    std::string refusal_;
};

} // namespace quellix::imap
