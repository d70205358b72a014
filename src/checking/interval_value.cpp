// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/interval_value.h"

#include <cmath>
#include <limits>

namespace quellix::checking {
namespace {

constexpr int kExponentBias = 16383;
constexpr std::uint16_t kExponentAllOnes = 0x7FFF;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

ExtendedBytes pack(bool negative, std::uint16_t exponent, std::uint64_t mantissa)
{
    ExtendedBytes bytes{};
    for (std::size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    const auto signAndExponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent);
    bytes[8] = static_cast<std::uint8_t>(signAndExponent & 0xFF);
    bytes[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
    return bytes;
}

} // namespace

ExtendedBytes encodeExtended(double value)
{
    const bool negative = std::signbit(value);
    if (std::isnan(value))
        return pack(negative, kExponentAllOnes, kIntegerBit | kQuietBit);
    if (std::isinf(value))
        return pack(negative, kExponentAllOnes, kIntegerBit);
    if (value == 0)
        return pack(negative, 0, 0);
    int exponent = 0;
    // |value| = fraction x 2^exponent with fraction in [0.5, 1): the fraction's 53 bits,
    // shifted up by 64, are the mantissa with its integer bit on top. Every double, the
    // smallest subnormal included, is a normal number here.
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    return pack(negative, static_cast<std::uint16_t>(exponent - 1 + kExponentBias), mantissa);
}

std::optional<double> decodeExtended(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != 10)
        return std::nullopt;
    std::uint64_t mantissa = 0;
    for (std::size_t i = 0; i < 8; ++i)
        mantissa |= std::uint64_t{bytes[i]} << (8 * i);
    const auto signAndExponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool negative = (signAndExponent & 0x8000) != 0;
    const int exponent = signAndExponent & kExponentAllOnes;
    const bool integerBit = (mantissa & kIntegerBit) != 0;

    double magnitude = 0;
    if (exponent == kExponentAllOnes) {
        // Infinity has only the integer bit; anything else up here is a NaN, and without the
        // integer bit not even that.
        if (mantissa != kIntegerBit)
            return std::nullopt;
        magnitude = std::numeric_limits<double>::infinity();
    } else if (exponent == 0) {
        // Denormals, and pseudo-denormals with the integer bit set, share the smallest
        // exponent.
        magnitude = std::ldexp(static_cast<double>(mantissa), 1 - kExponentBias - 63);
    } else {
        if (!integerBit)
            return std::nullopt; // an unnormal
        magnitude = std::ldexp(static_cast<double>(mantissa), exponent - kExponentBias - 63);
    }
    return negative ? -magnitude : magnitude;
}

std::optional<int> readIntervalMinutes(const SettingsStore& settings)
{
    const auto bytes = settings.readBytes(kIntervalKey, kIntervalValueName);
    if (!bytes)
        return std::nullopt;
    const auto value = decodeExtended(*bytes);
    if (!value)
        return std::nullopt;
    const double whole = std::trunc(*value);
    if (whole < kMinIntervalMinutes)
        return kMinIntervalMinutes;
    if (whole > kMaxIntervalMinutes)
        return kMaxIntervalMinutes;
    return static_cast<int>(whole);
}

void writeIntervalMinutes(SettingsStore& settings, int minutes)
{
    const ExtendedBytes bytes = encodeExtended(minutes);
    settings.write(kIntervalKey, kIntervalValueName, SettingsBytes(bytes.begin(), bytes.end()));
}

} // namespace quellix::checking
