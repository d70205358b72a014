// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/interval_value.h"

#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quellix::checking {
namespace {

// Checks how the interval in minutes is turned into a ten-byte extended-precision number, kept in
// the settings and read back. The first two tests work on the bytes alone: encodeExtended and
// decodeExtended must agree with a table of known images, and malformed input must give no value.
// The fixture tests then go through writeIntervalMinutes and readIntervalMinutes on a settings
// file, where the number is also cut to whole minutes from 1 to 10000.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The images as an x87 stores these numbers: mantissa (low byte first), then sign and exponent.
struct ImageCase {
    double value;
    ExtendedBytes image;
};

// One table serves both directions, so each value here must survive encoding and decoding
// unchanged. NaN is left out because it equals nothing, itself included, and decoding refuses it.
const ImageCase kImages[] = {
    {15, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x40}},
    {1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
    {90, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x05, 0x40}},
    {10000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x9C, 0x0C, 0x40}},
    {0.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F}},
    {2.9, {0x00, 0x98, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x00, 0x40}},
    {-1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xBF}},
    {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {-0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {kInfinity, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F}},
    {-kInfinity, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF}},
    {DBL_MAX, {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
    // The smallest subnormal double is a normal number in the wider format.
    {DBL_TRUE_MIN, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xCD, 0x3B}},
    {1e-310, {0x00, 0x00, 0x58, 0x31, 0x87, 0x5B, 0x44, 0x93, 0xF9, 0x3B}},
};

TEST(ExtendedValue, EncodesAndDecodesKnownImages)
{
    for (const auto& c : kImages) {
        EXPECT_EQ(encodeExtended(c.value), c.image) << c.value;
        const auto decoded = decodeExtended(c.image);
        // The assertion ends the test on an empty result, which the next lines would otherwise
        // dereference.
        ASSERT_TRUE(decoded) << c.value;
        EXPECT_EQ(*decoded, c.value);
        // 0.0 and -0.0 compare equal, so only the sign bit tells whether the minus sign was kept.
        EXPECT_EQ(std::signbit(*decoded), std::signbit(c.value)) << c.value;
    }
    // NaN can be encoded although decodeExtended refuses the same bytes in the next test.
    EXPECT_EQ(encodeExtended(std::nan("")),
              (ExtendedBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x7F}));
}

TEST(ExtendedValue, DecodesWhatOnlyTheWiderFormatHoldsAndRefusesTheRest)
{
    struct Case {
        const char* what;
        // A vector and not ExtendedBytes, because some cases have nine, eleven or no bytes.
        std::vector<std::uint8_t> bytes;
        std::optional<double> value;
    };
    // Three outcomes are kept apart. Surplus precision is rounded to a double, a size no double
    // can hold becomes infinity or zero, and bytes that are no number, or not ten in count, give
    // nullopt.
    const Case cases[] = {
        {"more mantissa than a double: rounded",
         {0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x40},
         15.000000000000002},
        {"beyond the double range", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x7F}, kInfinity},
        {"below the double range", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00}, 0.0},
        {"pseudo-denormal", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}, 0.0},
        {"unnormal: no integer bit", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x02, 0x40}, std::nullopt},
        {"quiet NaN", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x7F}, std::nullopt},
        {"signalling NaN", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F}, std::nullopt},
        {"pseudo-infinity", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F}, std::nullopt},
        {"nine bytes", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x40}, std::nullopt},
        {"eleven bytes", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x40, 0x00}, std::nullopt},
        {"no bytes", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeExtended(c.bytes), c.value) << c.what;
}

class IntervalSettingsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    SettingsStore settings{folder.file("settings.reg")};
};

TEST_F(IntervalSettingsTest, MinutesAreKeptAsTenBytesUnderForm3)
{
    writeIntervalMinutes(settings, 15);
    // The same ten bytes as the image of 15 in the table above, now held as a binary settings
    // value.
    EXPECT_EQ(settings.readBytes("Form3", "SpinEdit1_Value"),
              (SettingsBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x40}));
    const std::string file = test::readFileBytes(settings.filePath());
    // The raw file text is searched, so the key, the value name and the lower-case hex form are
    // all fixed by this test.
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Form3]"), std::string::npos) << file;
    EXPECT_NE(file.find("\"SpinEdit1_Value\"=hex:00,00,00,00,00,00,00,f0,02,40"), std::string::npos) << file;

    writeIntervalMinutes(settings, 90);
    // A second store opened on the path must see 90, which shows that the later write replaced 15
    // in the file.
    EXPECT_EQ(readIntervalMinutes(SettingsStore(settings.filePath())), 90);
}

TEST_F(IntervalSettingsTest, AKeptValueIsCutToWholeMinutesWithinTheFieldsRange)
{
    struct Case {
        const char* what;
        // An empty `kept` means the value is removed before reading, and empty `minutes` means
        // that no interval could be read.
        std::optional<SettingsValue> kept;
        std::optional<int> minutes;
    };
    // Builds the kept bytes with encodeExtended and not with writeIntervalMinutes, because that
    // function is called with whole minutes, while these cases need fractions, infinity and NaN.
    const auto image = [](double value) {
        const ExtendedBytes bytes = encodeExtended(value);
        return SettingsValue(SettingsBytes(bytes.begin(), bytes.end()));
    };
    // The fraction is cut, not rounded, so 2.9 gives 2. The result is then held within 1 to 10000:
    // 0.5 and -3 give 1, while 20000.5 and infinity give 10000. NaN has no place in the range and
    // gives nothing, and neither does a 15 kept as text or as a plain number.
    const Case cases[] = {
        {"nothing kept", std::nullopt, std::nullopt},
        {"whole", image(20), 20},
        {"fraction cut toward zero", image(2.9), 2},
        {"largest", image(10000), 10000},
        {"below one", image(0.5), 1},
        {"negative", image(-3), 1},
        {"above the range", image(20000.5), 10000},
        {"infinity", image(kInfinity), 10000},
        {"NaN", image(std::nan("")), std::nullopt},
        {"text", SettingsValue(std::string("15")), std::nullopt},
        {"number", SettingsValue(std::uint32_t{15}), std::nullopt},
        {"short", SettingsValue(SettingsBytes{0xF0, 0x02, 0x40}), std::nullopt},
    };
    for (const auto& c : cases) {
        // The cases share one settings value, so each round must replace or remove what the round
        // before left there.
        if (c.kept)
            settings.write("Form3", "SpinEdit1_Value", *c.kept);
        else
            settings.remove("Form3", "SpinEdit1_Value");
        EXPECT_EQ(readIntervalMinutes(settings), c.minutes) << c.what;
    }
}

} // namespace
} // namespace quellix::checking
