/*
 * Tests the geometry of a panel that unfolds like paper, from the cut to the final transforms.
 * origamiStrips() cuts the panel into two strips per fold, starting at the hinge; origamiJoints()
 * turns these into a chain in which each joint hangs on the strip before it, with start and end
 * values for angle and shadow; origamiStripTransforms() walks the chain for a given progress.
 * Strips and joints measure y upwards from the bottom left, while pixel rectangles and transforms
 * use Qt's downward y, so several tests convert between the two. List order follows the chain from
 * the hinge, whichever side that is on.
 */
#include "controls/OrigamiGeometry.h"

#include <QPolygonF>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

constexpr double kPi = 3.141592653589793;

// The tolerance only absorbs floating-point error, since strip sizes such as 100 / 6 have no exact
// binary value.
void expectRectNear(const QRectF& actual, const QRectF& expected, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

void expectPointNear(const QPointF& actual, const QPointF& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

TEST(OrigamiGeometry, OnlyFourDirections) {
    for (unsigned value : {0u, 1u, 2u, 3u}) EXPECT_TRUE(isOrigamiDirection(value)) << value;
    // The largest unsigned value is what −1 becomes when converted, so a negative number is
    // refused as well.
    for (unsigned value : {4u, 7u, 0xffffffffu}) EXPECT_FALSE(isOrigamiDirection(value)) << value;
}

TEST(OrigamiGeometry, FlippingTurnsBottomLeftMeasureIntoTopLeftAndBack) {
    const QRectF bottomLeft(10, 20, 100, 30);  // 20 above the bottom of a parent 200 high
    // The new y is the parent height less the old y and the rectangle's height: 200 − 20 − 30 =
    // 150. The same formula undoes itself, so one function serves both ways.
    EXPECT_EQ(origamiFlipped(bottomLeft, 200), QRectF(10, 150, 100, 30));
    EXPECT_EQ(origamiFlipped(origamiFlipped(bottomLeft, 200), 200), bottomLeft);
}

struct DirectionCase {
    const char* name;
    OrigamiDirection direction;
    // In fractions of the panel with y upwards, so the top edge has y = 1 and the bottom edge y =
    // 0.
    QPointF anchor;
    bool alongWidth;
    // Points away from the hinge side by the panel's extent along the cut: 100 for left and right,
    // 40 for top and bottom. Down is negative, as y runs upwards.
    QPointF offset;     // for a panel 100 x 40
    // The panel keeps its own size and lines up with the receiver's edge on the hinge side: from
    // the right x = 10 + 300 − 100 = 210, from the top y = 20 + 200 − 40 = 180.
    QRectF panelFrame;  // beside a receiver (10, 20, 300, 200)
};

class OrigamiDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(OrigamiDirectionTest, AnchorOffsetAndPlace) {
    const DirectionCase& c = GetParam();
    EXPECT_EQ(origamiAnchor(c.direction), c.anchor);
    EXPECT_EQ(origamiCutsAlongWidth(c.direction), c.alongWidth);
    EXPECT_EQ(origamiShowOffset(c.direction, QSizeF(100, 40)), c.offset);
    EXPECT_EQ(origamiPanelFrame(c.direction, QRectF(10, 20, 300, 200), QSizeF(100, 40)), c.panelFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, OrigamiDirectionTest,
    ::testing::Values(
        DirectionCase{"FromRight", OrigamiDirectionFromRight, {1, 0.5}, true, {-100, 0}, {210, 20, 100, 40}},
        DirectionCase{"FromLeft", OrigamiDirectionFromLeft, {0, 0.5}, true, {100, 0}, {10, 20, 100, 40}},
        DirectionCase{"FromBottom", OrigamiDirectionFromBottom, {0.5, 0}, false, {0, 40}, {10, 20, 100, 40}},
        DirectionCase{"FromTop", OrigamiDirectionFromTop, {0.5, 1}, false, {0, -40}, {10, 180, 100, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrigamiStrips, TagPanelFromTheLeftInTwoFolds) {
    const QList<OrigamiStrip> strips = origamiStrips(OrigamiDirectionFromLeft, QSizeF(100, 300), 2);
    ASSERT_EQ(strips.size(), 4);
    // Each angle is relative to the strip before. Added up they give π/2, −π/2, π/2, −π/2, so the
    // folded strips all stand edge-on, turned alternately to either side.
    const double angles[] = {kPi / 2, -kPi, kPi, -kPi};
    for (int i = 0; i < 4; ++i) {
        expectRectNear(strips[i].rect, QRectF(25.0 * i, 0, 25, 300), "strip " + std::to_string(i));
        EXPECT_DOUBLE_EQ(strips[i].angle, angles[i]) << i;
        EXPECT_EQ(strips[i].index, i);
    }
}

TEST(OrigamiStrips, FilterBarFromTheTopInOneFoldStartsWithTheUpperHalf) {
    const QList<OrigamiStrip> strips = origamiStrips(OrigamiDirectionFromTop, QSizeF(401, 33), 1);
    ASSERT_EQ(strips.size(), 2);
    // With y upwards, the half that starts at 33 / 2 = 16.5 is the upper one. It comes first
    // because the hinge is at the top.
    expectRectNear(strips[0].rect, QRectF(0, 16.5, 401, 16.5), "upper");
    expectRectNear(strips[1].rect, QRectF(0, 0, 401, 16.5), "lower");
    EXPECT_DOUBLE_EQ(strips[0].angle, kPi / 2);
    EXPECT_DOUBLE_EQ(strips[1].angle, -kPi);
}

TEST(OrigamiStrips, NoFoldsNoStrips) {
    EXPECT_TRUE(origamiStrips(OrigamiDirectionFromLeft, QSizeF(100, 300), 0).isEmpty());
    // A negative fold count is treated like zero and gives an empty list.
    EXPECT_TRUE(origamiStrips(OrigamiDirectionFromTop, QSizeF(100, 300), -2).isEmpty());
    EXPECT_TRUE(origamiJoints(OrigamiDirectionFromLeft, QSizeF(100, 300), QSize(100, 300), 0, true).isEmpty());
}

struct StripCase {
    OrigamiDirection direction;
    int folds;
};

std::string stripCaseName(const ::testing::TestParamInfo<StripCase>& info) {
    // The direction's value is the index, so the order here must follow the values of the
    // enumerators.
    const char* names[] = {"FromRight", "FromLeft", "FromBottom", "FromTop"};
    return std::string(names[info.param.direction]) + std::to_string(info.param.folds) + "Folds";
}

class OrigamiStripTableTest : public ::testing::TestWithParam<StripCase> {};

// Every direction with 1, 2 and 3 folds, on a panel whose sixths are not whole numbers.
TEST_P(OrigamiStripTableTest, StripsTileThePanelFromTheHingeWithAlternatingAnglesAndShadows) {
    const StripCase& c = GetParam();
    const QSizeF size(100, 100);
    const QList<OrigamiJoint> joints = origamiJoints(c.direction, size, QSize(100, 100), c.folds, true);
    const QList<OrigamiStrip> strips = origamiStrips(c.direction, size, c.folds);
    ASSERT_EQ(strips.size(), 2 * c.folds);
    // Both lists are read with the same index below, so a difference in length has to end the test
    // here.
    ASSERT_EQ(joints.size(), strips.size());
    // With 3 folds this is 100 / 6 = 16.67, the case that brings in rounding.
    const double s = 100.0 / (2 * c.folds);
    const bool firstPositive = c.direction == OrigamiDirectionFromLeft || c.direction == OrigamiDirectionFromTop;
    for (int i = 0; i < strips.size(); ++i) {
        const std::string what = "strip " + std::to_string(i);
        // Distance of the strip's near edge from the hinge side of the panel.
        const QRectF r = strips[i].rect;
        double fromHinge = 0;
        switch (c.direction) {
        // For the two far sides the distance is taken from the strip's far edge: from the right
        // with 3 folds, strip 1 ends at 83.33, so it lies 16.67 from the hinge. QRectF::right() is
        // x plus width, without the offset of one that QRect has.
        case OrigamiDirectionFromRight: fromHinge = 100 - r.right(); break;
        case OrigamiDirectionFromLeft: fromHinge = r.left(); break;
        case OrigamiDirectionFromBottom: fromHinge = r.top(); break;
        case OrigamiDirectionFromTop: fromHinge = 100 - r.bottom(); break;
        }
        EXPECT_NEAR(fromHinge, i * s, 1e-9) << what;
        EXPECT_NEAR(origamiCutsAlongWidth(c.direction) ? r.width() : r.height(), s, 1e-9) << what;
        EXPECT_NEAR(origamiCutsAlongWidth(c.direction) ? r.height() : r.width(), 100, 1e-9) << what;

        // The first strip turns by a quarter, the others by a half, alternately back and forth.
        const double sign = firstPositive ? 1.0 : -1.0;
        // From the right with 3 folds this gives −π/2, π, −π, π, −π, π; from the left and the top
        // all signs are reversed.
        const double angle = i == 0 ? sign * kPi / 2 : (i % 2 == 1 ? -sign * kPi : sign * kPi);
        EXPECT_DOUBLE_EQ(strips[i].angle, angle) << what;
        EXPECT_DOUBLE_EQ(joints[i].startAngle, angle) << what;
        // The joints were built for showing, so every angle ends flat at 0 and every shadow fades
        // out.
        EXPECT_DOUBLE_EQ(joints[i].endAngle, 0.0) << what;

        // From the left, the right and the top the strip at the hinge is shaded 0.24, from the
        // bottom 0.32, and then they alternate.
        const bool hingeWeak = c.direction != OrigamiDirectionFromBottom;
        // The comparison is true for even strips of a weak hinge and for odd strips of a strong
        // one. From the bottom it gives 0.32, 0.24, 0.32 and so on, from the other sides 0.24,
        // 0.32, 0.24.
        const double expected = (i % 2 == 0) == hingeWeak ? 0.24 : 0.32;
        EXPECT_DOUBLE_EQ(joints[i].shadowOpacity, expected) << what;
        EXPECT_DOUBLE_EQ(joints[i].startShadowOpacity, expected) << what;
        EXPECT_DOUBLE_EQ(joints[i].endShadowOpacity, 0.0) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllDirections, OrigamiStripTableTest,
    ::testing::Values(StripCase{OrigamiDirectionFromRight, 1}, StripCase{OrigamiDirectionFromRight, 2},
                      StripCase{OrigamiDirectionFromRight, 3}, StripCase{OrigamiDirectionFromLeft, 1},
                      StripCase{OrigamiDirectionFromLeft, 2}, StripCase{OrigamiDirectionFromLeft, 3},
                      StripCase{OrigamiDirectionFromBottom, 1}, StripCase{OrigamiDirectionFromBottom, 2},
                      StripCase{OrigamiDirectionFromBottom, 3}, StripCase{OrigamiDirectionFromTop, 1},
                      StripCase{OrigamiDirectionFromTop, 2}, StripCase{OrigamiDirectionFromTop, 3}),
    stripCaseName);

TEST(OrigamiJoint, ShadowRunsFromTheCreaseSideAndAlternates) {
    // From the left: strip 0 (index 0) is dark at its right, strip 1 at its left.
    const QList<OrigamiJoint> left = origamiJoints(OrigamiDirectionFromLeft, QSizeF(100, 50), QSize(100, 50), 1, true);
    // Shadow points are fractions of the strip, not of the panel, and the start is the dark end.
    // Both strips are dark where they meet, at x = 50 of the panel.
    EXPECT_EQ(left[0].shadowStart, QPointF(1, 0.5));
    EXPECT_EQ(left[0].shadowEnd, QPointF(0, 0.5));
    EXPECT_EQ(left[1].shadowStart, QPointF(0, 0.5));
    EXPECT_EQ(left[1].shadowEnd, QPointF(1, 0.5));
    // From the top the gradients run along y: the upper strip (index 1) is dark at its bottom.
    const QList<OrigamiJoint> top = origamiJoints(OrigamiDirectionFromTop, QSizeF(100, 50), QSize(100, 50), 1, true);
    EXPECT_EQ(top[0].shadowStart, QPointF(0.5, 0));
    EXPECT_EQ(top[0].shadowEnd, QPointF(0.5, 1));
    EXPECT_EQ(top[1].shadowStart, QPointF(0.5, 1));
    EXPECT_EQ(top[1].shadowEnd, QPointF(0.5, 0));
    EXPECT_FALSE(top[0].rotatesAboutY);
    EXPECT_TRUE(left[0].rotatesAboutY);
}

TEST(OrigamiJoint, ThreeFoldsFromTheRightCountStripsByIndex) {
    // A sixth of 100 is not exact: dividing a strip's place by its width would give 4 for the
    // strip at 83.33 and shade it as an even one.
    const QList<OrigamiJoint> joints =
        origamiJoints(OrigamiDirectionFromRight, QSizeF(100, 40), QSize(100, 40), 3, true);
    const double expected[] = {0.24, 0.32, 0.24, 0.32, 0.24, 0.32};
    // Given from the hinge at the right towards the left. Strip 0 is dark at its left and strip 1
    // at its right, so they share a dark crease at 83.33; strips 1 and 2 meet with their light
    // sides.
    const QPointF darkSide[] = {{0, 0.5}, {1, 0.5}, {0, 0.5}, {1, 0.5}, {0, 0.5}, {1, 0.5}};
    ASSERT_EQ(joints.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(joints[i].shadowOpacity, expected[i]) << i;
        EXPECT_EQ(joints[i].shadowStart, darkSide[i]) << i;
    }
}

// Hiding swaps the start and end values used for showing, so progress 0 is the flat panel and
// progress 1 the folded one.
TEST(OrigamiJoint, HideRunsFromFlatToFoldedAndShadesIn) {
    const QList<OrigamiJoint> joints =
        origamiJoints(OrigamiDirectionFromLeft, QSizeF(100, 300), QSize(100, 300), 2, false);
    ASSERT_EQ(joints.size(), 4);
    EXPECT_DOUBLE_EQ(joints[0].startAngle, 0.0);
    EXPECT_DOUBLE_EQ(joints[0].endAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(joints[1].endAngle, -kPi);
    EXPECT_DOUBLE_EQ(joints[1].startShadowOpacity, 0.0);
    EXPECT_DOUBLE_EQ(joints[1].endShadowOpacity, 0.32);
    // Angle and shadow run in a straight line from start to end: a quarter of −π here, and half of
    // 0.32 below.
    EXPECT_DOUBLE_EQ(origamiJointAngle(joints[1], 0.25), -kPi / 4);
    EXPECT_DOUBLE_EQ(origamiShadowOpacityAt(joints[1], 0.5), 0.16);
}

struct JointTableCase {
    const char* name;
    OrigamiDirection direction;
    int strip;  // of 2 folds on a panel 100 x 60
    // What is left of the panel from this strip onwards: the second strip from the left has 100 −
    // 25 = 75, the third from the bottom 60 − 2 · 15 = 30.
    QSizeF jointSize;
    // Measured in the joint before, not in the panel. The third strip from the bottom therefore
    // has y = 15, one strip's height, although it starts 30 above the panel's bottom.
    QPointF jointPosition;
    // Measured in the strip's own joint, on its hinge edge: x = 0 from the left, but the joint's
    // full width from the right, such as 75 for the second strip.
    QPointF stripPosition;
};

class OrigamiJointTableTest : public ::testing::TestWithParam<JointTableCase> {};

TEST_P(OrigamiJointTableTest, HangsOnTheEdgeOfTheStripBefore) {
    const JointTableCase& c = GetParam();
    const QList<OrigamiJoint> joints = origamiJoints(c.direction, QSizeF(100, 60), QSize(100, 60), 2, true);
    const OrigamiJoint& joint = joints[c.strip];
    EXPECT_EQ(joint.jointSize, c.jointSize);
    EXPECT_EQ(joint.jointPosition, c.jointPosition);
    EXPECT_EQ(joint.stripPosition, c.stripPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Joints, OrigamiJointTableTest,
    ::testing::Values(JointTableCase{"LeftFirst", OrigamiDirectionFromLeft, 0, {100, 60}, {0, 30}, {0, 30}},
                      JointTableCase{"LeftSecond", OrigamiDirectionFromLeft, 1, {75, 60}, {25, 30}, {0, 30}},
                      JointTableCase{"RightFirst", OrigamiDirectionFromRight, 0, {100, 60}, {100, 30}, {100, 30}},
                      JointTableCase{"RightSecond", OrigamiDirectionFromRight, 1, {75, 60}, {75, 30}, {75, 30}},
                      JointTableCase{"BottomFirst", OrigamiDirectionFromBottom, 0, {100, 60}, {50, 0}, {50, 0}},
                      JointTableCase{"BottomThird", OrigamiDirectionFromBottom, 2, {100, 30}, {50, 15}, {50, 0}},
                      JointTableCase{"TopFirst", OrigamiDirectionFromTop, 0, {100, 60}, {50, 60}, {50, 60}},
                      JointTableCase{"TopSecond", OrigamiDirectionFromTop, 1, {100, 45}, {50, 45}, {50, 45}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrigamiJoint, StripsAreCutWithRowsCountedFromThePicturesTop) {
    // A filter bar 401 x 33 grabbed at two pixels per point.
    const QList<OrigamiJoint> top = origamiJoints(OrigamiDirectionFromTop, QSizeF(401, 33), QSize(802, 66), 1, true);
    // The upper strip starts at 16.5 from the bottom, which is row 0 from the top. At two pixels
    // per point its 16.5 points become 33 rows.
    EXPECT_EQ(top[0].pixelRect, QRect(0, 0, 802, 33));
    EXPECT_EQ(top[1].pixelRect, QRect(0, 33, 802, 33));
    // Columns of the tag panel; a strip on a fractional edge takes the whole pixels it touches.
    const QList<OrigamiJoint> left =
        origamiJoints(OrigamiDirectionFromLeft, QSizeF(100, 300), QSize(100, 300), 3, true);
    // Strips are 16.67 wide. Left edges round down and right edges up: 0 to 16.67 takes columns 0
    // to 16, and 16.67 to 33.33 takes columns 16 to 33, which is 18. Neighbours can thus share a
    // column, and no gap opens between them.
    EXPECT_EQ(left[0].pixelRect, QRect(0, 0, 17, 300));
    EXPECT_EQ(left[1].pixelRect, QRect(16, 0, 18, 300));
    EXPECT_EQ(left[5].pixelRect, QRect(83, 0, 17, 300));
}

TEST(OrigamiJoint, APictureWithoutWidthIsNotCut) {
    EXPECT_TRUE(origamiJoints(OrigamiDirectionFromLeft, QSizeF(0, 300), QSize(0, 300), 2, true).isEmpty());
    // A default QSize is invalid, with both sides −1, so this covers a picture that was not made
    // at all.
    EXPECT_TRUE(origamiJoints(OrigamiDirectionFromLeft, QSizeF(100, 300), QSize(), 2, true).isEmpty());
    // A single joint built against such a picture takes no pixels and divides by nothing.
    const OrigamiStrip strip{QRectF(0, 0, 0, 300), 0, kPi / 2};
    // origamiJoints() returns early for such a picture, so the single-joint function is called
    // directly to show that it copes with a width of 0 on its own.
    const OrigamiJoint joint = origamiJoint(strip, QSizeF(0, 300), QSize(0, 300), QPointF(0, 0.5), kPi / 2, 0);
    EXPECT_TRUE(joint.pixelRect.isEmpty());
}

QPolygonF mappedStrip(const QTransform& transform, const QSizeF& size) {
    // The polygon of a rectangle runs top left, top right, bottom right, bottom left and back to
    // the first point. The tests below rely on this order when they pick corners 0, 1 and 2.
    // Mapping includes the perspective division.
    return transform.map(QPolygonF(QRectF(QPointF(0, 0), size)));
}

TEST(OrigamiStripTransforms, FlatStripsLieWhereTheyWereCutInQtMeasure) {
    for (const OrigamiDirection direction :
         {OrigamiDirectionFromRight, OrigamiDirectionFromLeft, OrigamiDirectionFromBottom, OrigamiDirectionFromTop}) {
        const QSizeF size(120, 60);
        const QList<OrigamiJoint> joints = origamiJoints(direction, size, QSize(120, 60), 2, true);
        const QList<OrigamiStrip> strips = origamiStrips(direction, size, 2);
        // Progress 1 of a show is the flat panel, where the angles are 0 and the perspective must
        // change nothing.
        const QList<QTransform> transforms = origamiStripTransforms(joints, size, 1.0);
        for (int i = 0; i < joints.size(); ++i) {
            // Strips are measured from the bottom and the transforms from the top, so the
            // rectangle is flipped in the panel height of 60 before comparing.
            const QRectF expected = origamiFlipped(strips[i].rect, 60);
            const QPolygonF corners = mappedStrip(transforms[i], joints[i].stripSize);
            const std::string what = "direction " + std::to_string(direction) + " strip " + std::to_string(i);
            // Two opposite corners fix the strip's place and size, and also reveal a mirrored
            // strip, whose corners would land on the wrong sides.
            expectPointNear(corners[0], expected.topLeft(), 1e-3, what);
            expectPointNear(corners[2], expected.bottomRight(), 1e-3, what);
        }
    }
}

TEST(OrigamiStripTransforms, FoldedStripsStandOnTheHinge) {
    const QSizeF size(100, 300);
    const QList<OrigamiJoint> joints = origamiJoints(OrigamiDirectionFromLeft, size, QSize(100, 300), 2, true);
    // Progress 0 of a show is the fully folded state.
    const QList<QTransform> transforms = origamiStripTransforms(joints, size, 0.0);
    // Folded, the strips stand edge-on at the hinge, up to 25 deep; only the perspective draws
    // their deeper edges a little towards the middle: 50 − 50 / (1 + 25 / 800) = 1.52.
    for (int i = 0; i < joints.size(); ++i) {
        for (const QPointF& corner : mappedStrip(transforms[i], joints[i].stripSize)) {
            // No corner may lie left of the hinge at x = 0, even though the strips are turned to
            // alternate sides.
            EXPECT_GE(corner.x(), -1e-3) << i;
            EXPECT_LE(corner.x(), 50.0 - 50.0 / (1.0 + 25.0 / 800.0) + 1e-3) << i;
        }
    }
}

TEST(OrigamiStripTransforms, HalfOpenCreaseRecedesUnderThePerspective) {
    // One fold of a panel 200 x 100 from the left, halfway open: strip 0 turned by π/4 about the
    // left edge puts its far edge 70.71 wide and 70.71 deep; the eye at 800 over the centre sees
    // it at x = 100 + (70.71 − 100) / (1 + 70.71 / 800) and 45.94 above and below the middle.
    const QSizeF size(200, 100);
    const QList<OrigamiJoint> joints = origamiJoints(OrigamiDirectionFromLeft, size, QSize(200, 100), 1, true);
    const QList<QTransform> transforms = origamiStripTransforms(joints, size, 0.5);
    // Sine and cosine are equal at π/4, so this one value serves as the strip's depth and as its
    // width across the panel.
    const double depth = 100.0 * std::sin(kPi / 4);
    const double w = 1.0 + depth / 800.0;
    // In numbers w is 1.088 and x is 100 − 29.29 / 1.088 = 73.09. The crease runs from y = 4.06 to
    // 95.94, shorter than the hinge because it is further from the eye.
    const double x = 100.0 + (depth - 100.0) / w;
    const QPolygonF first = mappedStrip(transforms[0], joints[0].stripSize);
    expectPointNear(first[0], QPointF(0, 0), 1e-3, "hinge top");
    expectPointNear(first[1], QPointF(x, 50.0 - 50.0 / w), 1e-3, "crease top");
    expectPointNear(first[2], QPointF(x, 50.0 + 50.0 / w), 1e-3, "crease bottom");
    // The second strip comes back to the panel's plane at its far edge: the width the two strips
    // take is twice the first one's, 2 · 100 cos(π/4).
    const QPolygonF second = mappedStrip(transforms[1], joints[1].stripSize);
    // The first corner of strip 1 must meet the second corner of strip 0, or a gap would show at
    // the crease.
    expectPointNear(second[0], first[1], 1e-3, "shared crease");
    // Halfway, strip 1 is turned by −π/2 against strip 0, which leaves −π/4 in all and brings its
    // far edge back to depth 0. There the perspective has no effect, so x is simply 141.42 and the
    // edge has its full height of 100.
    expectPointNear(second[1], QPointF(2 * depth, 0), 1e-3, "far edge top");
    expectPointNear(second[2], QPointF(2 * depth, 100), 1e-3, "far edge bottom");
}

}  // namespace
