#include "ui/icon_set.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QSize>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace quellix::ui {
namespace {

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

TEST_P(ImageListImage, IconCarriesTheListPictureAndADoubleSizeOne)
{
    const QIcon icon = imageListIcon(GetParam());
    EXPECT_EQ(asArgb(icon.pixmap(QSize(16, 16))), asArgb(imageListPixmap(GetParam())));
    const QPixmap large = icon.pixmap(QSize(32, 32));
    ASSERT_EQ(large.size(), QSize(32, 32));
    EXPECT_GE(opaquePixels(asArgb(large)), 4 * 20);
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, ImageListImage, ::testing::Range(0, kImageListCount));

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
    for (const int number : {-1, kImageListCount, kImageListCount + 1, INT_MIN, INT_MAX}) {
        EXPECT_THROW(imageListPixmap(number), std::out_of_range) << number;
        EXPECT_THROW(imageListIcon(number), std::out_of_range) << number;
        EXPECT_THROW(imageListImage(number), std::out_of_range) << number;
    }
    EXPECT_THROW(imageListImage(0, 0), std::out_of_range);
}

TEST(ApplicationIcon, HasEverySizeWithAPictureOnIt)
{
    const QIcon icon = applicationIcon();
    const QList<QSize> available = icon.availableSizes();
    for (const int pixels : kApplicationIconSizes) {
        const QSize size(pixels, pixels);
        EXPECT_TRUE(available.contains(size)) << pixels;
        const QPixmap pixmap = icon.pixmap(size);
        ASSERT_EQ(pixmap.size(), size);
        EXPECT_GE(opaquePixels(asArgb(pixmap)), pixels * pixels / 4) << pixels;
    }
}

TEST(ExitMenuIcon, IsAPictureOfItsOwn)
{
    const QImage exit = asArgb(exitMenuIcon().pixmap(QSize(16, 16)));
    ASSERT_EQ(exit.size(), QSize(16, 16));
    EXPECT_GE(opaquePixels(exit), 20);
    for (int number = 0; number < kImageListCount; ++number)
        EXPECT_NE(exit, asArgb(imageListPixmap(number))) << number;
}

// The whole list enlarged four times, pixel for pixel, each with its number, and the two
// pictures of their own after it: a sheet to look the pictures over by eye.
QImage imageSheet()
{
    constexpr int zoom = 4;
    constexpr int perRow = 13;
    constexpr int cell = kImageListSize * zoom + 16;
    constexpr int label = 18;
    const int rows = (kImageListCount + perRow - 1) / perRow + 1;
    QImage sheet(perRow * cell + 8, rows * (cell + label) + 8, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf2, 0xf3, 0xf5));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const auto place = [&](int slot, const QImage& image, const QString& caption) {
        const int x = 8 + (slot % perRow) * cell;
        const int y = 8 + (slot / perRow) * (cell + label);
        painter.fillRect(x, y, kImageListSize * zoom, kImageListSize * zoom, Qt::white);
        painter.drawImage(QRect(x, y, kImageListSize * zoom, kImageListSize * zoom), image);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y + kImageListSize * zoom, kImageListSize * zoom, label),
                         Qt::AlignCenter, caption);
    };
    for (int number = 0; number < kImageListCount; ++number)
        place(number, imageListImage(number), QString::number(number));
    const int extras = (rows - 1) * perRow;
    place(extras, exitMenuIcon().pixmap(QSize(16, 16)).toImage(), QStringLiteral("Exit"));
    place(extras + 1, applicationIcon().pixmap(QSize(16, 16)).toImage(), QStringLiteral("App"));
    painter.drawImage(QPoint(8 + 2 * cell, 8 + (rows - 1) * (cell + label)),
                      applicationIcon().pixmap(QSize(64, 64)).toImage());
    painter.end();
    return sheet;
}

// Writes the sheet where QUELLIX_IMAGE_SHEET names, for example docs/image-list.png.
TEST(ImageListSheet, WrittenWhenAskedFor)
{
    const char* path = std::getenv("QUELLIX_IMAGE_SHEET");
    if (path == nullptr || *path == '\0')
        GTEST_SKIP() << "set QUELLIX_IMAGE_SHEET to a PNG path to write the sheet";
    EXPECT_TRUE(imageSheet().save(QString::fromLocal8Bit(path), "PNG"));
}

} // namespace
} // namespace quellix::ui
