/*
 * Checks the arithmetic of CalibratedColor: shading, the light test and the conversion to QColor.
 * Shading may push a component outside 0 to 1, and the value is kept as it is until toQColor
 * brings it into range. The light test is tried closely on both sides of its limit, with colours
 * of both component counts.
 */
#include "controls/CalibratedColor.h"

#include <gtest/gtest.h>

using namespace corvat;

namespace {

TEST(CalibratedColor, ShadesAreTakenInSinglePrecisionAndNeverClamped) {
    const CalibratedColor blue = CalibratedColor::rgb(0.0f, 0.33f, 0.8f);
    const CalibratedColor darker = blue.darkenColorByValue(0.12f);
    // The expected value is subtracted in float and only then widened. Subtracting in double would
    // give slightly different digits, and the exact comparison would fail.
    EXPECT_EQ(darker.red, double(0.0f - 0.12f));
    EXPECT_LT(darker.red, 0.0);
    EXPECT_EQ(darker.green, double(0.33f - 0.12f));
    EXPECT_EQ(darker.blue, double(0.8f - 0.12f));

    const CalibratedColor orange = CalibratedColor::rgb(0.97f, 0.58f, 0.02f);
    const CalibratedColor lighter = orange.lightenColorByValue(0.12f);
    EXPECT_EQ(lighter.red, double(0.97f + 0.12f));
    EXPECT_GT(lighter.red, 1.0);
    EXPECT_EQ(lighter.blue, double(0.02f + 0.12f));
}

TEST(CalibratedColor, ShadesAreOpaqueRgb) {
    // A grey with an alpha of 0.4 goes in, so an alpha of 1 and four components coming out show
    // that neither is carried over.
    const CalibratedColor halfGrey = CalibratedColor::grey(0.5, 0.4);
    for (const CalibratedColor& shade : {halfGrey.lightenColorByValue(0.1f), halfGrey.darkenColorByValue(0.1f)}) {
        EXPECT_EQ(shade.alpha, 1.0);
        EXPECT_EQ(shade.componentCount, 4);
    }
}

struct LightCase {
    const char* name;
    CalibratedColor color;
    bool light;
};

class CalibratedColorLightTest : public ::testing::TestWithParam<LightCase> {};

TEST_P(CalibratedColorLightTest, LightAboveEightTenths) {
    EXPECT_EQ(GetParam().color.isLightColor(), GetParam().light);
}

// The limit itself is not light: (0.6 + 0.8 + 1.0) / 3 is 0.8 and gives false, and a billionth
// more in blue tips it over. The last case has a component count of 2 and a mean of 0.3, yet is
// light because its first component is 0.9.
INSTANTIATE_TEST_SUITE_P(Colors, CalibratedColorLightTest,
                         ::testing::Values(LightCase{"LightGrey", CalibratedColor::rgb(0.85f, 0.85f, 0.85f), true},
                                           LightCase{"Red", CalibratedColor::rgb(0.74f, 0.21f, 0.18f), false},
                                           LightCase{"Dark", CalibratedColor::rgb(0.13f, 0.13f, 0.13f), false},
                                           LightCase{"Orange", CalibratedColor::rgb(0.97f, 0.58f, 0.02f), false},
                                           LightCase{"MeanOfEightTenths", CalibratedColor::rgb(0.6, 0.8, 1.0), false},
                                           LightCase{"JustOverEightTenths", CalibratedColor::rgb(0.6, 0.8, 1.0 + 1e-9),
                                                     true},
                                           LightCase{"GreyOfEightTenths", CalibratedColor::grey(0.8), false},
                                           LightCase{"GreyJustOver", CalibratedColor::grey(0.8 + 1e-12), true},
                                           // A grey is judged by its one component, whatever the others would say.
                                           LightCase{"GreyWithDarkMean", CalibratedColor{0.9, 0.0, 0.0, 1.0, 2}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalibratedColor, ClampsOnlyWhenPainted) {
    // One component lies below the range and one above, so both ends are clamped: -0.12 becomes 0
    // and 1.09 becomes 1.
    const CalibratedColor outside = CalibratedColor::rgb(-0.12, 1.09, 0.5, 1.0);
    EXPECT_EQ(outside.toQColor(), QColor::fromRgbF(0.0f, 1.0f, 0.5f));
    EXPECT_EQ(outside.red, -0.12);
}

}  // namespace
