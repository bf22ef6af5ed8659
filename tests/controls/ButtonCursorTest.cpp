/*
 * Checks that the button classes show the pointing hand and that ArrowButton paints its chevron.
 * The cursor test takes a maker function per case, so each widget is built inside the running
 * test, when the application exists. The painting tests draw a button into an image and look at
 * single pixels.
 */
#include "controls/ArrowButton.h"
#include "controls/HNRoundButton.h"
#include "controls/WZButton.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct CursorCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

class ButtonCursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ButtonCursorTest, ShowsThePointingHandOverItsBounds) {
    const std::unique_ptr<QWidget> button = GetParam().make();
    // A widget with no cursor of its own still answers cursor() with an inherited or default one,
    // so the attribute proves that the button set it itself.
    EXPECT_TRUE(button->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonCursorTest,
    ::testing::Values(CursorCase{"Arrow", [] { return std::make_unique<ArrowButton>(); }},
                      CursorCase{"Plain", [] { return std::make_unique<WZButton>(); }},
                      CursorCase{"PlainWithTitle", [] { return std::make_unique<WZButton>(u"Open"_s); }},
                      CursorCase{
                          "RoundTag",
                          [] { return std::make_unique<HNRoundButton>(u"tag"_s, QRect(), Qt::gray, Qt::white, 8); }}),
    [](const auto& info) { return std::string(info.param.name); });

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The empty flags leave out the window background and child widgets, which are drawn by
    // default.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(ArrowButton, FillsTheChevronInItsColourOverTheButton) {
    ArrowButton button;
    button.resize(13, 15);
    button.setScale(1);
    button.setThick(6);
    button.setColor(QColor(255, 0, 0));
    const QImage image = render(button);
    const QRgb red = qRgb(255, 0, 0);
    // The probed pixels lie wholly inside the shape, so smoothed edges cannot tint them. In pixel
    // row 7 the outer edge is at x = 12.53 or beyond: pixel 11 is fully red, while pixel 12 would
    // be only partly covered.
    EXPECT_EQ(image.pixel(5, 2), red);   // upper arm
    EXPECT_EQ(image.pixel(11, 7), red);  // tip
    EXPECT_EQ(image.pixel(5, 12), red);  // lower arm
    EXPECT_NE(image.pixel(1, 7), red);   // the notch shows the button
    EXPECT_NE(image.pixel(12, 1), red);
}

TEST(ArrowButton, DrawsNoChevronUntilItIsGivenASize) {
    ArrowButton button;
    button.resize(13, 15);
    button.setThick(6);
    button.setColor(QColor(255, 0, 0));  // scale still 0: the chevron has no area
    const QImage image = render(button);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
}

}  // namespace
