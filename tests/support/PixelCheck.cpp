/*
 * Compares drawn pixels with expected colours and turns the outcome into gtest results that name
 * the element. The checks rest on colorDistance(): pixelIs() tests one given point, while textIs()
 * lets mostDistinctColor() pick the pixel furthest from the background and tests that one, since
 * antialiased glyph edges blend into the background.
 */
#include "support/PixelCheck.h"

#include <algorithm>
#include <cstdlib>

namespace corvat::test {

QString rgbText(const QColor& color) {
    return QStringLiteral("RGB(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Channels are compared one by one, not summed, and alpha is ignored: (52, 73, 94) against (50,
// 80, 94) differs by 2, 7 and 0, which gives 7.
int colorDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

::testing::AssertionResult pixelIs(const QImage& image, QPoint point, const QColor& expected, const char* element,
                                   int tolerance) {
    if (!image.rect().contains(point)) {
        return ::testing::AssertionFailure() << element << ": (" << point.x() << ", " << point.y()
                                             << ") lies outside the drawn " << image.width() << " x " << image.height();
    }
    const QColor found = image.pixelColor(point);
    if (colorDistance(found, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << element << " at (" << point.x() << ", " << point.y() << ") is "
                                         << rgbText(found).toStdString() << ", not " << rgbText(expected).toStdString();
}

QColor mostDistinctColor(const QImage& image, const QRect& rect, const QColor& background) {
    QColor strongest = background;
    // Below any real distance, so the first pixel is taken even when it equals the background.
    // When no part of the rectangle lies inside the image, the loops do not run and the background
    // itself is returned.
    int distance = -1;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            const int d = colorDistance(color, background);
            if (d > distance) {
                distance = d;
                strongest = color;
            }
        }
    }
    return strongest;
}

::testing::AssertionResult textIs(const QImage& image, const QRect& rect, const QColor& background,
                                  const QColor& expected, const char* element, int tolerance) {
    const QColor found = mostDistinctColor(image, rect, background);
    // Tested before the expected colour, since a blank rectangle would otherwise pass when that
    // colour lies within tolerance of the background.
    if (colorDistance(found, background) <= tolerance) {
        return ::testing::AssertionFailure() << element << ": no text drawn on " << rgbText(background).toStdString()
                                             << " (strongest pixel " << rgbText(found).toStdString() << ")";
    }
    if (colorDistance(found, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << element << " is drawn in " << rgbText(found).toStdString() << ", not "
                                         << rgbText(expected).toStdString();
}

}  // namespace corvat::test
