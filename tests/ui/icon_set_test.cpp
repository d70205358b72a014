// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/icon_set.h"

#include <QSize>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace quellix::ui {
namespace {

// Checks the pictures that the user interface draws: a numbered image list, the icons that show
// images of that list, the application icon and the exit menu icon. Pictures go through asArgb to
// get one pixel format, and are then compared whole or handed to opaquePixels, whose count of
// pixels with alpha 255 tells a drawn picture from a blank one.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++count;
    return count;
}

QImage asArgb(const QPixmap& pixmap)
{
    // QImage's comparison takes the format into account, so without one common format equal
    // drawings could compare as different.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

class ImageListImage : public ::testing::TestWithParam<int> {};

TEST_P(ImageListImage, IsASixteenPixelPictureWithSomethingOnIt)
{
    const QPixmap pixmap = imageListPixmap(GetParam());
    ASSERT_EQ(pixmap.size(), QSize(kImageListSize, kImageListSize));
    const QImage image = asArgb(pixmap);
    // A recognisable pictogram covers a fair part of the square, but not all of it.
    EXPECT_GE(opaquePixels(image), 20);
    EXPECT_LT(opaquePixels(image), kImageListSize * kImageListSize);
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, ImageListImage, ::testing::Range(0, kImageListCount));

TEST(PictureIcon, EveryPictureIsAnImageOfTheListAndNoTwoShareOne)
{
    std::vector<QImage> list;
    for (int number = 0; number < kImageListCount; ++number)
        list.push_back(asArgb(imageListPixmap(number)));
    std::vector<bool> taken(list.size(), false);
    for (std::size_t index = 0; index < kEveryPicture.size(); ++index) {
        const QIcon icon = pictureIcon(kEveryPicture[index]);
        const QImage small = asArgb(icon.pixmap(QSize(16, 16)));
        const auto found = std::find(list.begin(), list.end(), small);
        // The assertion must stop the test here: for an image that is not found, number would
        // equal list.size() and index past the end of taken.
        ASSERT_NE(found, list.end()) << "picture " << index;
        const auto number = static_cast<std::size_t>(found - list.begin());
        EXPECT_FALSE(taken[number]) << "picture " << index << " shows image " << number << " again";
        taken[number] = true;
        const QPixmap large = icon.pixmap(QSize(32, 32));
        ASSERT_EQ(large.size(), QSize(32, 32));
        // Twice the side gives four times the area, so the 20 opaque pixels asked of a small image
        // become 80.
        EXPECT_GE(opaquePixels(asArgb(large)), 4 * 20) << "picture " << index;
    }
}

TEST(ImageList, NoTwoImagesAreAlike)
{
    std::vector<QImage> images;
    for (int number = 0; number < kImageListCount; ++number)
        images.push_back(asArgb(imageListPixmap(number)));
    for (std::size_t a = 0; a < images.size(); ++a)
        for (std::size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << "images " << a << " and " << b;
}

TEST(ImageList, NumbersOutsideTheListThrow)
{
    // The numbers just below and just above the valid range 0 to kImageListCount - 1, one further
    // on, and both ends of int.
    for (const int number : {-1, kImageListCount, kImageListCount + 1, INT_MIN, INT_MAX}) {
        EXPECT_THROW(imageListPixmap(number), std::out_of_range) << number;
        EXPECT_THROW(imageListImage(number), std::out_of_range) << number;
    }
    // Number 0 is in the list, so it is the second argument of 0 that has to be refused.
    EXPECT_THROW(imageListImage(0, 0), std::out_of_range);
}

TEST(ApplicationIcon, HasEverySizeWithAPictureOnIt)
{
    const QIcon icon = applicationIcon();
    const QList<QSize> available = icon.availableSizes();
    for (const int pixels : kApplicationIconSizes) {
        const QSize size(pixels, pixels);
        // QIcon can scale a larger pixmap down to the size asked for, so a right-sized pixmap
        // alone would not prove that this size was supplied.
        EXPECT_TRUE(available.contains(size)) << pixels;
        const QPixmap pixmap = icon.pixmap(size);
        ASSERT_EQ(pixmap.size(), size);
        EXPECT_GE(opaquePixels(asArgb(pixmap)), pixels * pixels / 4) << pixels;
    }
}

TEST(ApplicationIcon, IsDrawnOnceAndEveryUserGetsItAsDrawn)
{
    // The start gives the icon to the application, the window and the tray: one drawing.
    const QIcon first = applicationIcon();
    // Copies of a QIcon share one cache key until one of them is changed, so equal keys mean that
    // nothing was drawn anew.
    EXPECT_EQ(applicationIcon().cacheKey(), first.cacheKey());
    // A user that changes its copy changes only that copy.
    QIcon changed = applicationIcon();
    QPixmap other(16, 16);
    other.fill(Qt::red);
    // Adding a pixmap detaches this copy from the shared data and gives it a new key.
    changed.addPixmap(other);
    const QIcon again = applicationIcon();
    EXPECT_NE(again.cacheKey(), changed.cacheKey());
    EXPECT_EQ(asArgb(again.pixmap(QSize(16, 16))), asArgb(first.pixmap(QSize(16, 16))));
    EXPECT_EQ(again.availableSizes().size(), static_cast<qsizetype>(kApplicationIconSizes.size()));
}

TEST(ExitMenuIcon, IsAPictureOfItsOwn)
{
    const QImage exit = asArgb(exitMenuIcon().pixmap(QSize(16, 16)));
    // Images of different sizes compare as unequal, so with a wrong size the loop below would pass
    // without comparing a pixel.
    ASSERT_EQ(exit.size(), QSize(16, 16));
    EXPECT_GE(opaquePixels(exit), 20);
    for (int number = 0; number < kImageListCount; ++number)
        EXPECT_NE(exit, asArgb(imageListPixmap(number))) << number;
}

} // namespace
} // namespace quellix::ui
