/*
 * Tests the button on two levels: exact base colours read from its cell, and colours read from
 * pixels of a painted button. The drawing tests paint through draw(), which builds a fresh 90 by
 * 30 button for each picture, and compare single pixels through expectColorNear(), which turns
 * colour fractions into 0 to 255 by way of channel(). Title tests count pixels of a grey level
 * with pixelsNear() instead, because the place of glyph pixels depends on the font.
 */
#include "controls/GFButton.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct BaseColorCase {
    const char* name;
    int type;
    float red, green, blue;
};

class GFButtonCellColorTest : public ::testing::TestWithParam<BaseColorCase> {};

TEST_P(GFButtonCellColorTest, BaseColorOfTheType) {
    const BaseColorCase& c = GetParam();
    GFButtonCell cell;
    cell.setGFButtonType(c.type);
    // The cell keeps a number that is no type as it was given, so 7 reads back as 7; only the
    // colour falls back to Light.
    EXPECT_EQ(cell.gfButtonType(), c.type);
    EXPECT_EQ(cell.getColorForButtonType(), CalibratedColor::rgb(c.red, c.green, c.blue));
}

INSTANTIATE_TEST_SUITE_P(
    Types, GFButtonCellColorTest,
    ::testing::Values(BaseColorCase{"Light", 0, 0.85f, 0.85f, 0.85f}, BaseColorCase{"Blue", 1, 0.0f, 0.33f, 0.8f},
                      BaseColorCase{"Teal", 2, 0.18f, 0.59f, 0.71f}, BaseColorCase{"Green", 3, 0.32f, 0.64f, 0.32f},
                      BaseColorCase{"Orange", 4, 0.97f, 0.58f, 0.02f}, BaseColorCase{"Red", 5, 0.74f, 0.21f, 0.18f},
                      BaseColorCase{"Dark", 6, 0.13f, 0.13f, 0.13f},
                      // Values that are no type draw as Light.
                      BaseColorCase{"Seven", 7, 0.85f, 0.85f, 0.85f},
                      BaseColorCase{"Negative", -1, 0.85f, 0.85f, 0.85f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GFButtonCell, StartsAsLight) { EXPECT_EQ(GFButtonCell().gfButtonType(), GFButtonTypeLight); }

TEST(GFButton, HandsItsTypeToItsCellAlsoAsAProperty) {
    GFButton button(u"OK"_s);
    button.setGFButtonType(GFButtonTypeTeal);
    EXPECT_EQ(button.cell().gfButtonType(), GFButtonTypeTeal);
    // setProperty() returns true only for a property declared in the meta-object; for an
    // undeclared name it would store a dynamic property and return false.
    EXPECT_TRUE(button.setProperty("gfButtonType", int(GFButtonTypeRed)));
    EXPECT_EQ(button.cell().gfButtonType(), GFButtonTypeRed);
}

// Components 0 to 255 of a colour worked out in fractions, clamped as painted.
int channel(double component) { return int(std::lround(std::clamp(component, 0.0, 1.0) * 255.0)); }

// Three levels of tolerance leave room for rounding and for the slope of the gradient between
// pixel rows.
void expectColorNear(const QColor& actual, double red, double green, double blue, const char* where) {
    EXPECT_NEAR(actual.red(), channel(red), 3) << where;
    EXPECT_NEAR(actual.green(), channel(green), 3) << where;
    EXPECT_NEAR(actual.blue(), channel(blue), 3) << where;
}

class GFButtonDrawingTest : public ::testing::Test {
protected:
    QImage draw(int type, const QString& title = QString(), bool pressed = false) {
        GFButton button(title);
        button.setGFButtonType(type);
        button.resize(90, 30);
        button.setDown(pressed);
        // grab() renders the widget without showing it. The pixel coordinates in the tests equal
        // widget coordinates only at a device pixel ratio of 1.
        return button.grab().toImage();
    }
};

TEST_F(GFButtonDrawingTest, LightButtonHasADarkerRimAndALighterTop) {
    const QImage image = draw(GFButtonTypeLight);
    // The rim is the base colour less 0.12 and the top inside is the base plus 0.12: 0.85 gives
    // 0.73 and 0.97.
    expectColorNear(image.pixelColor(45, 0), 0.73, 0.73, 0.73, "top rim");
    expectColorNear(image.pixelColor(45, 29), 0.73, 0.73, 0.73, "bottom rim");
    expectColorNear(image.pixelColor(0, 15), 0.73, 0.73, 0.73, "left rim");
    expectColorNear(image.pixelColor(89, 15), 0.73, 0.73, 0.73, "right rim");
    expectColorNear(image.pixelColor(45, 1), 0.97, 0.97, 0.97, "top inside");
    expectColorNear(image.pixelColor(45, 28), 0.85, 0.85, 0.85, "bottom inside");
    // The rounded corner leaves the very corner pixel to the background.
    EXPECT_GT(std::abs(image.pixelColor(0, 0).red() - channel(0.73)), 10);
}

TEST_F(GFButtonDrawingTest, ColoursOutsideTheRangeAreClampedWhenPainted) {
    const QImage blue = draw(GFButtonTypeBlue);
    // Red would be 0.0 − 0.12 = −0.12 and must stop at 0; green 0.33 and blue 0.8 drop to 0.21 and
    // 0.68.
    expectColorNear(blue.pixelColor(45, 0), 0.0, 0.21, 0.68, "darkened blue rim");
    const QImage orange = draw(GFButtonTypeOrange);
    // Red would be 0.97 + 0.12 = 1.09 and must stop at 1, while green and blue still rise by the
    // full 0.12.
    expectColorNear(orange.pixelColor(45, 1), 1.0, 0.70, 0.14, "lightened orange top");
    expectColorNear(orange.pixelColor(45, 28), 0.97, 0.58, 0.02, "orange bottom");
}

TEST_F(GFButtonDrawingTest, PressedButtonIsOneFlatDarkerShape) {
    const QImage image = draw(GFButtonTypeGreen, QString(), true);
    // The points lie on the rim, at both ends of the gradient, in the middle and near the left
    // side. One colour at all five, 0.12 below the base, means that neither rim nor gradient is
    // left.
    for (const QPoint& p : {QPoint(45, 0), QPoint(45, 1), QPoint(45, 15), QPoint(45, 28), QPoint(3, 15)})
        expectColorNear(image.pixelColor(p), 0.20, 0.52, 0.20, "pressed");
}

TEST_F(GFButtonDrawingTest, AnUnknownTypeDrawsAsLight) {
    const QImage image = draw(42);
    expectColorNear(image.pixelColor(45, 0), 0.73, 0.73, 0.73, "rim");
    expectColorNear(image.pixelColor(45, 28), 0.85, 0.85, 0.85, "bottom inside");
}

// Counts the pixels inside the rim close to a grey level.
int pixelsNear(const QImage& image, int level, int tolerance = 12) {
    int count = 0;
    // Two pixels are left out on each side because a Dark rim, 0.13 − 0.12 = 0.01, is about level
    // 3 and would count as black.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            // All three channels must be near the level, so a strongly coloured background does
            // not count as grey.
            if (std::abs(c.red() - level) <= tolerance && std::abs(c.green() - level) <= tolerance &&
                std::abs(c.blue() - level) <= tolerance)
                ++count;
        }
    }
    return count;
}

TEST_F(GFButtonDrawingTest, DarkButtonTitleIsWhiteLightButtonTitleBlack) {
    const QImage dark = draw(GFButtonTypeDark, u"MMMM"_s);
    const QImage darkEmpty = draw(GFButtonTypeDark);
    EXPECT_GT(pixelsNear(dark, 255), 10);
    EXPECT_EQ(pixelsNear(darkEmpty, 255), 0);
    // The Dark background inside the rim is no darker than 0.13, level 33, which is beyond the
    // tolerance of 12 from 0. A count above zero would therefore come from black text.
    EXPECT_EQ(pixelsNear(dark, 0), 0);

    const QImage red = draw(GFButtonTypeRed, u"MMMM"_s);
    EXPECT_GT(pixelsNear(red, 255), 10);

    const QImage light = draw(GFButtonTypeLight, u"MMMM"_s);
    EXPECT_GT(pixelsNear(light, 0), 10);
    // Its gradient goes no lighter than 0.97 (247).
    EXPECT_EQ(pixelsNear(light, 255, 5), 0);
}

}  // namespace
