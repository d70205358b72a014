// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The loop interval N, in whole minutes, and the form it is kept in between runs: the value
// "SpinEdit1_Value" of the key "Form3", ten bytes holding an 80-bit extended-precision float
// (little-endian: 64-bit mantissa with its integer bit, then sign and 15-bit exponent).
namespace quellix::checking {

inline constexpr std::string_view kIntervalKey = "Form3";
inline constexpr std::string_view kIntervalValueName = "SpinEdit1_Value";

inline constexpr int kMinIntervalMinutes = 1;
inline constexpr int kMaxIntervalMinutes = 10000;
inline constexpr int kDefaultIntervalMinutes = 15;

using ExtendedBytes = std::array<std::uint8_t, 10>;

// The exact extended-precision image of `value` (every double fits); NaN becomes the
// default quiet NaN.
ExtendedBytes encodeExtended(double value);

// The value of an extended-precision image, rounded to the nearest double (beyond the
// double range: infinity, or zero). Nullopt for an image that is not ten bytes long, a NaN,
// or an encoding the x87 refuses (an integer bit that disagrees with the exponent).
std::optional<double> decodeExtended(std::span<const std::uint8_t> bytes);

// The minutes the spin field shows for a kept value: cut toward zero and held within
// 1..10000. Nullopt when the value is missing or no number, so the field keeps what it has.
std::optional<int> readIntervalMinutes(const SettingsStore& settings);

// Keeps `minutes` as the spin field's value. Throws IoError when the settings cannot be
// written.
void writeIntervalMinutes(SettingsStore& settings, int minutes);

} // namespace quellix::checking
