/*
 * Compares the two easing curves, the value lists sampled from them and the lookup between samples
 * with closed sine and cosine forms. Both curves pass through the same parameterised checks, once
 * upwards and once downwards. The lookup test builds its list with parametricKeyframeValues, so it
 * relies on the sampling those checks cover.
 */
#include "controls/ParametricKeyframes.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

// Maps t in 0 to 1 onto a quarter period: sin(kHalfPi / 3) is 0.5, which origamiEaseOut must give
// at one third.
constexpr double kHalfPi = 1.5707963267948966;

TEST(OrigamiEasing, OutStartsFastInStartsSlow) {
    EXPECT_DOUBLE_EQ(origamiEaseOut(0.0), 0.0);
    EXPECT_DOUBLE_EQ(origamiEaseOut(1.0), 1.0);
    EXPECT_NEAR(origamiEaseOut(1.0 / 3.0), 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(origamiEaseIn(0.0), 0.0);
    EXPECT_NEAR(origamiEaseIn(1.0), 1.0, 1e-15);
    EXPECT_NEAR(origamiEaseIn(2.0 / 3.0), 0.5, 1e-15);
}

struct EasingCase {
    // Becomes the suffix of the test's name, so it must be unique and a valid part of an
    // identifier.
    const char* name;
    double (*function)(double);
    double (*expected)(double);
};

class ParametricKeyframeValuesTest : public ::testing::TestWithParam<EasingCase> {};

TEST_P(ParametricKeyframeValuesTest, HundredSamplesFromFromToTo) {
    const EasingCase& c = GetParam();
    // The tag panel's slide: the receiver from x = 0 to x = 100.
    const QList<double> values = parametricKeyframeValues(c.function, 0.0, 100.0);
    ASSERT_EQ(values.size(), 100);
    // Sample k stands at k / 99, so both ends of the run are among the hundred samples.
    for (int k = 0; k < 100; ++k) EXPECT_NEAR(values[k], 100.0 * c.expected(k / 99.0), 1e-11) << k;
    EXPECT_DOUBLE_EQ(values.front(), 0.0);
    EXPECT_NEAR(values.back(), 100.0, 1e-11);
    // Each curve has a flat end, but even there a step is 100 · (1 − cos(π/198)), about 0.013, far
    // above rounding.
    for (int k = 1; k < 100; ++k) EXPECT_GT(values[k], values[k - 1]) << k;
}

TEST_P(ParametricKeyframeValuesTest, RunsBackwardsAndFromAnyStart) {
    const EasingCase& c = GetParam();
    // A hide of a filter bar 33 high: from y = 33 back to 0.
    const QList<double> values = parametricKeyframeValues(c.function, 33.0, 0.0);
    ASSERT_EQ(values.size(), 100);
    for (int k = 0; k < 100; ++k) EXPECT_NEAR(values[k], 33.0 - 33.0 * c.expected(k / 99.0), 1e-11) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Easings, ParametricKeyframeValuesTest,
    ::testing::Values(EasingCase{"EaseOut", origamiEaseOut, [](double t) { return std::sin(t * kHalfPi); }},
                      EasingCase{"EaseIn", origamiEaseIn, [](double t) { return 1.0 - std::cos(t * kHalfPi); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParametricKeyframeValueAt, JoinsNeighbouringSamplesByStraightLines) {
    const QList<double> values = parametricKeyframeValues(origamiEaseOut, 0.0, 100.0);
    EXPECT_DOUBLE_EQ(parametricKeyframeValueAt(values, 0.0), values[0]);
    EXPECT_DOUBLE_EQ(parametricKeyframeValueAt(values, 1.0), values[99]);
    EXPECT_NEAR(parametricKeyframeValueAt(values, 33.0 / 99.0), values[33], 1e-9);
    // Halfway lies between the 50th and 51st samples.
    EXPECT_NEAR(parametricKeyframeValueAt(values, 0.5), (values[49] + values[50]) / 2, 1e-9);
    // Fractions outside 0 to 1 take the nearest end sample, and an empty list gives 0.
    EXPECT_DOUBLE_EQ(parametricKeyframeValueAt(values, -0.5), values[0]);
    EXPECT_DOUBLE_EQ(parametricKeyframeValueAt(values, 2.0), values[99]);
    EXPECT_DOUBLE_EQ(parametricKeyframeValueAt({}, 0.5), 0.0);
}

}  // namespace
