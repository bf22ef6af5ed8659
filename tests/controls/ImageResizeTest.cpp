/*
 * Tests resize() on images and pixmaps: the target size is in device-independent points, the whole
 * source is scaled into it, and the source is not changed. Most cases use a picture split into red
 * and blue halves, so a crop would show up as a missing or displaced colour.
 */
#include "controls/ImageResize.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

// Left half red, right half blue.
QImage halves(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    return image;
}

TEST(ImageResize, SeparatorLineKeepsTheWholeImageInTheNewSize) {
    const QImage source = halves(QSize(400, 20));
    const QImage line = resize(source, QSize(222, 1));
    EXPECT_EQ(line.size(), QSize(222, 1));
    EXPECT_EQ(line.deviceIndependentSize(), QSizeF(222, 1));
    EXPECT_EQ(line.pixel(0, 0), qRgb(255, 0, 0));
    // The halves meet at 222 / 2 = 111. Columns 100 and 121 lie far enough from there to escape
    // the smoothing.
    EXPECT_EQ(line.pixel(100, 0), qRgb(255, 0, 0));
    EXPECT_EQ(line.pixel(121, 0), qRgb(0, 0, 255));
    EXPECT_EQ(line.pixel(221, 0), qRgb(0, 0, 255));
    EXPECT_EQ(source.size(), QSize(400, 20)) << "the source is left as it was";
}

TEST(ImageResize, ShrinkingAveragesThinLines) {
    // One black row in ten: a smooth shrink to one row keeps a tenth of its darkness.
    QImage source(50, 10, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::white);
    for (int x = 0; x < 50; ++x) source.setPixel(x, 4, qRgb(0, 0, 0));
    const QImage line = resize(source, QSize(50, 1));
    // Nine white rows in ten give 255 · 0.9 = 229.5. Picking a single row would give 255 or 0.
    EXPECT_NEAR(qRed(line.pixel(25, 0)), 230, 8);
}

TEST(ImageResize, GrowingAndTransparencyAreKept) {
    QImage source(2, 2, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    const QImage grown = resize(source, QSize(64, 32));
    EXPECT_EQ(grown.size(), QSize(64, 32));
    EXPECT_EQ(qAlpha(grown.pixel(30, 10)), 0);
}

TEST(ImageResize, HighDensityImagesKeepTheirRatio) {
    QImage source = halves(QSize(200, 40));
    source.setDevicePixelRatio(2);
    const QImage resized = resize(source, QSize(50, 10));
    // At ratio 2, a size of 50 x 10 points needs 100 x 20 pixels.
    EXPECT_EQ(resized.size(), QSize(100, 20));
    EXPECT_EQ(resized.deviceIndependentSize(), QSizeF(50, 10));
}

TEST(ImageResize, EmptySizeOrSourceGivesNoPicture) {
    EXPECT_TRUE(resize(halves(QSize(10, 10)), QSize(0, 5)).isNull());
    // The two empty cases differ: an empty target gives a null image, while a null source gives a
    // transparent image of the requested size.
    const QImage blank = resize(QImage(), QSize(8, 4));
    EXPECT_EQ(blank.size(), QSize(8, 4));
    EXPECT_EQ(qAlpha(blank.pixel(3, 2)), 0);
}

TEST(ImageResize, PixmapsToo) {
    const QPixmap line = resize(QPixmap::fromImage(halves(QSize(400, 20))), QSize(222, 1));
    EXPECT_EQ(line.size(), QSize(222, 1));
    EXPECT_EQ(line.toImage().pixel(221, 0), qRgb(0, 0, 255));
}

}  // namespace
