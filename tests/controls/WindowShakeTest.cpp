/*
 * Follows a window shake through its layers: the list of positions, the animation built from it,
 * and the shake of a real window. The first two are compared with exact positions and times for a
 * given frame. The window tests let the animation run, look it up as a named child of the window,
 * and check that the window is back at its starting position, also when a second shake interrupts
 * the first.
 */
#include "controls/WindowShake.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct KeyframeCase {
    const char* name;
    QRectF frame;
    // Each shake adds one point to the left and one to the right, between a start and an end at
    // the origin: 3 shakes give 2 · 3 + 2 = 8 points. Zero or less gives the origin alone.
    int numbers;
    // The swing to each side as a fraction of the frame's width: 400 · 0.05 = 20, so x runs
    // between 80 and 120 around 100.
    double vigour;
    QList<QPointF> keyframes;
};

class ShakeKeyframesTest : public ::testing::TestWithParam<KeyframeCase> {};

TEST_P(ShakeKeyframesTest, GoesLeftAndRightAndBack) {
    const KeyframeCase& c = GetParam();
    const QList<QPointF> keyframes = shakeKeyframes(c.frame, c.numbers, c.vigour);
    ASSERT_EQ(keyframes.size(), c.keyframes.size());
    for (qsizetype k = 0; k < keyframes.size(); ++k) {
        EXPECT_NEAR(keyframes[k].x(), c.keyframes[k].x(), 1e-6) << k;
        // Compared exactly, since the shake is purely horizontal and y is never calculated.
        EXPECT_EQ(keyframes[k].y(), c.keyframes[k].y()) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shakes, ShakeKeyframesTest,
    ::testing::Values(
        KeyframeCase{"ThreeShakesOfAFourHundredWideWindow",
                     QRectF(100, 200, 400, 300),
                     3,
                     0.05,
                     {{100, 200}, {80, 200}, {120, 200}, {80, 200}, {120, 200}, {80, 200}, {120, 200}, {100, 200}}},
        KeyframeCase{"OneStrongShake", QRectF(0, 50, 100, 10), 1, 0.5, {{0, 50}, {-50, 50}, {50, 50}, {0, 50}}},
        KeyframeCase{"NoShakes", QRectF(100, 200, 400, 300), 0, 0.05, {{100, 200}}},
        KeyframeCase{"NegativeShakes", QRectF(100, 200, 400, 300), -2, 0.05, {{100, 200}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShakeAnimation, DefaultIsThreeShakesInHalfASecondEvenlySpaced) {
    const std::unique_ptr<QVariantAnimation> animation = defaultShakeAnimation(QRectF(100, 200, 400, 300));
    EXPECT_EQ(animation->duration(), 500);
    const QVariantAnimation::KeyValues values = animation->keyValues();
    const QList<QPoint> expected{{100, 200}, {80, 200}, {120, 200}, {80, 200},
                                 {120, 200}, {80, 200}, {120, 200}, {100, 200}};
    ASSERT_EQ(values.size(), expected.size());
    for (qsizetype k = 0; k < values.size(); ++k) {
        // Eight points leave seven equal intervals, so point k stands at k / 7 of the run.
        EXPECT_NEAR(values[k].first, double(k) / 7.0, 1e-9) << k;
        EXPECT_EQ(values[k].second.toPoint(), expected[k]) << k;
    }
}

TEST(ShakeAnimation, WithoutShakesStaysPut) {
    // The duration is passed in seconds and kept in milliseconds, so 0.25 becomes 250. Even with a
    // single position, the animation needs both a start and an end value.
    const std::unique_ptr<QVariantAnimation> animation = shakeAnimationWith(QRectF(10, 20, 300, 100), 0, 0.25, 0.1);
    EXPECT_EQ(animation->duration(), 250);
    EXPECT_EQ(animation->startValue().toPoint(), QPoint(10, 20));
    EXPECT_EQ(animation->endValue().toPoint(), QPoint(10, 20));
}

class WindowShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 200, 400, 300);
        // Read back from the window because pos() includes any frame, while setGeometry() places
        // the area inside it.
        start = window.pos();
    }
    // Answers null when the window has no shake. Searching direct children by name keeps
    // animations of nested widgets out.
    QVariantAnimation* animation() {
        return window.findChild<QVariantAnimation*>(u"frameOrigin"_s, Qt::FindDirectChildrenOnly);
    }
    QWidget window;
    QPoint start;
};

TEST_F(WindowShakeTest, MovesTheWindowAndEndsWhereItStarted) {
    shake(&window);
    QVariantAnimation* running = animation();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->state(), QAbstractAnimation::Running);
    const int width = window.frameGeometry().width();

    QList<int> xs;
    // Records where the window really is at each step rather than the animation's value, so an
    // animation that moves nothing would fail.
    QObject::connect(running, &QVariantAnimation::valueChanged, &window, [&] { xs.append(window.pos().x()); });
    QSignalSpy finished(running, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(window.pos(), start);
    ASSERT_FALSE(xs.isEmpty());
    const auto [low, high] = std::minmax_element(xs.begin(), xs.end());
    // With a frame 400 wide the window may go 20 pixels to each side; the strict comparisons below
    // require that it went both ways.
    EXPECT_GE(*low, start.x() - qRound(width * 0.05));
    EXPECT_LE(*high, start.x() + qRound(width * 0.05));
    EXPECT_LT(*low, start.x());
    EXPECT_GT(*high, start.x());
    EXPECT_EQ(animation(), running) << "the window keeps its shake";
}

TEST_F(WindowShakeTest, ASecondShakeReplacesARunningOneWithoutDrifting) {
    shakeWithNumbers(&window, 3, 1.0, 0.05);
    QVariantAnimation* first = animation();
    ASSERT_NE(first, nullptr);
    // The first of seven intervals ends at 1000 / 7, about 143 ms; setting the time directly
    // avoids waiting for it.
    first->setCurrentTime(1000 / 7);  // at the leftmost point
    ASSERT_NE(window.pos(), start);

    shake(&window);
    // Checked with no event loop in between, so the replaced animation must not linger as a child
    // awaiting deferred deletion.
    EXPECT_EQ(window.findChildren<QVariantAnimation*>(u"frameOrigin"_s, Qt::FindDirectChildrenOnly).size(), 1);
    QVariantAnimation* second = animation();
    ASSERT_NE(second, nullptr);
    // The new shake has to begin from the original position, not the displaced one; otherwise
    // every interruption would leave the window a little further away.
    EXPECT_EQ(second->startValue().toPoint(), start);
    QSignalSpy finished(second, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(window.pos(), start);
}

// There is nothing to compare: the test passes if the call with null returns.
TEST(WindowShake, NoWindowIsIgnored) { shake(nullptr); }

}  // namespace
