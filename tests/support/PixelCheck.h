#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace corvat::test {

// Checks of what was drawn: a widget grabbed into an image, looked at pixel by pixel. Failures
// name the element and the colour found there.

// "RGB(52, 73, 94)".
QString rgbText(const QColor& color);
// The largest difference in one channel between two colours.
int colorDistance(const QColor& a, const QColor& b);

// The pixel at the point has the colour, each channel within the tolerance.
::testing::AssertionResult pixelIs(const QImage& image, QPoint point, const QColor& expected, const char* element,
                                   int tolerance = 3);
// Of the pixels in the rectangle, the one that differs most from the background: the core of
// the glyphs when the rectangle holds text.
QColor mostDistinctColor(const QImage& image, const QRect& rect, const QColor& background);
// Text in the rectangle, on the background, is drawn in the colour: its strongest pixel has it.
::testing::AssertionResult textIs(const QImage& image, const QRect& rect, const QColor& background,
                                  const QColor& expected, const char* element, int tolerance = 12);

}  // namespace corvat::test
