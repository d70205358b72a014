// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/answer_framing.h"

#include "imap/answer_bounds.h"

#include <algorithm>
#include <limits>

namespace quellix::imap {
namespace {

std::string mebibytes(std::size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// "20,000": a count as the user reads it.
std::string grouped(std::size_t count)
{
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at != 0 && (digits.size() - at) % 3 == 0)
            text += ',';
        text += digits[at];
    }
    return text;
}

} // namespace

void AnswerFraming::commandSent()
{
    commandBytes_ = 0;
    untagged_ = 0;
}

bool AnswerFraming::refuse(std::string why)
{
    refusal_ = std::move(why);
    return false;
}

bool AnswerFraming::endOfLine()
{
    const bool literalFollows = announcement_ == Announcement::Closed;
    lineBytes_ = 0;
    afterCr_ = false;
    announcement_ = Announcement::None;
    atAnswerStart_ = !literalFollows;
    if (!literalFollows)
        return true;
    if (announced_ > kMaxLiteralBytes)
        return refuse("it announced a literal of " + std::to_string(announced_) + " bytes, more than the " +
                      mebibytes(kMaxLiteralBytes) + " Quellix takes");
    literalLeft_ = announced_;
    return true;
}

bool AnswerFraming::take(std::string_view bytes)
{
    if (!refusal_.empty())
        return false;
    commandBytes_ += bytes.size();
    if (commandBytes_ > kMaxCommandAnswerBytes)
        return refuse("its answer to one command passed " + mebibytes(kMaxCommandAnswerBytes));
    for (std::size_t at = 0; at < bytes.size();) {
        if (literalLeft_ > 0) {
            const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(literalLeft_,
                                                                                         bytes.size() - at));
            literalLeft_ -= skipped;
            at += skipped;
            continue;
        }
        const char c = bytes[at++];
        if (++lineBytes_ > kMaxAnswerLineBytes)
            return refuse("it sent a line longer than " + mebibytes(kMaxAnswerLineBytes));
        if (atAnswerStart_) {
            atAnswerStart_ = false;
            if (c == '*' && ++untagged_ > kMaxUntaggedAnswers)
                return refuse("it sent more than " + grouped(kMaxUntaggedAnswers) + " untagged answers to one command");
        }
        if (c == '\n' && afterCr_) {
            if (!endOfLine())
                return false;
            continue;
        }
        if (afterCr_) {
            // A CR inside the line ends any announcement before it.
            afterCr_ = false;
            announcement_ = Announcement::None;
        }
        if (c == '\r') {
            afterCr_ = true;
            continue;
        }
        constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max() / 10 - 9;
        if (c == '{') {
            announcement_ = Announcement::Open;
            announced_ = 0;
        } else if (c >= '0' && c <= '9' &&
                   (announcement_ == Announcement::Open || announcement_ == Announcement::Digits)) {
            announcement_ = Announcement::Digits;
            // Any count past the bound is refused alike; it need not be kept exactly.
            announced_ = std::min(announced_, kSaturated) * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '+' && announcement_ == Announcement::Digits) {
            announcement_ = Announcement::Plus;
        } else if (c == '}' && (announcement_ == Announcement::Digits || announcement_ == Announcement::Plus)) {
            announcement_ = Announcement::Closed;
        } else {
            announcement_ = Announcement::None;
        }
    }
    return true;
}

} // namespace quellix::imap
