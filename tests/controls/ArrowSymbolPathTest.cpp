/*
 * Checks the shape that customBezierPathOfArrowSymbolWithRect gives for a rectangle, a scale, a
 * thickness and a direction. A parameterised test compares the path's points with outlines worked
 * out by hand; two plain tests probe the filled area and the directions that draw nothing. The
 * tests share no state, as each call builds a new path.
 */
#include "controls/ArrowSymbolPath.h"

#include <QList>
#include <QPointF>

#include <ostream>

#include <gtest/gtest.h>

// Readable failures: gtest finds this through the point's own (global) namespace.
inline void PrintTo(const QPointF& point, std::ostream* os) { *os << "(" << point.x() << ", " << point.y() << ")"; }

using namespace corvat;

namespace {

// Reads the points back in drawing order. The kind of each element is dropped, so a move and a
// line to the same place look alike here.
QList<QPointF> vertices(const QPainterPath& path) {
    QList<QPointF> points;
    for (int k = 0; k < path.elementCount(); ++k) points.append(QPointF(path.elementAt(k)));
    return points;
}

struct ArrowCase {
    const char* name;
    QRectF rect;
    double scale;
    double thick;
    int direction;
    QList<QPointF> outline;  // the vertices as drawn, before the path is closed
};

class ArrowSymbolPathTest : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowSymbolPathTest, OutlineIsTheCentredChevron) {
    const ArrowCase& c = GetParam();
    const QPainterPath path = customBezierPathOfArrowSymbolWithRect(c.rect, c.scale, c.thick, c.direction);
    QList<QPointF> expected = c.outline;
    expected.append(c.outline.front());  // closing leads back to the start
    EXPECT_EQ(vertices(path), expected);
}

// Each outline starts at the notch, goes round the upper arm to the tip and comes back along the
// lower arm. At half scale, 40 by 20 shrinks to 20 by 10 around the centre (30, 30), so x runs
// from 20 to 40 and y from 25 to 35. The thickness of 4 is not scaled, which puts the notch at 40
// - 4 = 36.
INSTANTIATE_TEST_SUITE_P(Chevrons, ArrowSymbolPathTest,
                         ::testing::Values(ArrowCase{"FillsTheSignInButton",
                                                     QRectF(0, 0, 13, 15),
                                                     1,
                                                     6,
                                                     1,
                                                     {{7, 7.5}, {0, 0}, {6, 0}, {13, 7.5}, {6, 15}, {0, 15}}},
                                           ArrowCase{"DirectionTwoIsTheSameShape",
                                                     QRectF(0, 0, 13, 15),
                                                     1,
                                                     6,
                                                     2,
                                                     {{7, 7.5}, {0, 0}, {6, 0}, {13, 7.5}, {6, 15}, {0, 15}}},
                                           ArrowCase{"HalfScaleIsCentredInAnOffsetRect",
                                                     QRectF(10, 20, 40, 20),
                                                     0.5,
                                                     4,
                                                     1,
                                                     {{36, 30}, {20, 25}, {24, 25}, {40, 30}, {24, 35}, {20, 35}}},
                                           ArrowCase{"DoubleScaleOverflowsEvenly",
                                                     QRectF(0, 0, 10, 10),
                                                     2,
                                                     3,
                                                     1,
                                                     {{12, 5}, {-5, -5}, {-2, -5}, {15, 5}, {-2, 15}, {-5, 15}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The slanted edges decide the answers: at y = 2.5 the upper arm runs from about x = 2.33 to 8.33,
// so 5.5 is inside. At y = 7.5 the fill starts at the notch, x = 7, so 2 is outside.
TEST(ArrowSymbolPath, ArmsAreFilledAndTheNotchIsNot) {
    const QPainterPath path = customBezierPathOfArrowSymbolWithRect(QRectF(0, 0, 13, 15), 1, 6, 1);
    EXPECT_TRUE(path.contains(QPointF(5.5, 2.5)));   // upper arm
    EXPECT_TRUE(path.contains(QPointF(12, 7.5)));    // tip
    EXPECT_TRUE(path.contains(QPointF(5.5, 12.5)));  // lower arm
    EXPECT_FALSE(path.contains(QPointF(2, 7.5)));    // the notch behind the point
    EXPECT_FALSE(path.contains(QPointF(12, 1.5)));   // outside, above the tip
}

TEST(ArrowSymbolPath, OtherDirectionsGiveAnEmptyPath) {
    // The neighbours of the two drawn directions, 1 and 2, are tried along with a negative value.
    for (int direction : {0, 3, -1, 4}) {
        const QPainterPath path = customBezierPathOfArrowSymbolWithRect(QRectF(0, 0, 13, 15), 1, 6, direction);
        EXPECT_TRUE(path.isEmpty()) << direction;
        EXPECT_TRUE(path.boundingRect().isEmpty()) << direction;
    }
}

}  // namespace
