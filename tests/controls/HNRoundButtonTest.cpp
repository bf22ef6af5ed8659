/*
 * Tests how the button sizes itself, how it treats clicks with and without Alt, and what it
 * paints. The size tests compare against a width measured with the button's own title font, so
 * they hold for whatever system font is installed. The click tests share a fixture with a shown
 * window, since they send mouse events to a child of it. The drawing tests render onto a
 * transparent image and read pixels, so that places the button leaves unpainted can be told from
 * its fill.
 */
#include "controls/HNRoundButton.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

int titleWidthPlusPadding(const QString& title) {
    return int(std::ceil(QFontMetricsF(HNRoundButton::titleFont()).horizontalAdvance(title) + 15.0));
}

TEST(HNRoundButton, TitleFontIsTheElevenPixelSystemFont) { EXPECT_EQ(HNRoundButton::titleFont().pixelSize(), 11); }

struct FrameCase {
    const char* name;
    QRect frame;
    // True where the frame's width is 0 and the expected width must come from the title, which is
    // not known when the table is built.
    bool fitsTitleWidth;
    int height;
};

class HNRoundButtonFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(HNRoundButtonFrameTest, ZeroSidesAreMeasuredOthersKept) {
    const FrameCase& c = GetParam();
    const QString title = QStringLiteral("programming");
    HNRoundButton button(title, c.frame, Qt::gray, Qt::white, 8);
    const int width = c.fitsTitleWidth ? titleWidthPlusPadding(title) : c.frame.width();
    // The position is kept even when a side is measured: the frame (2, 3, 0, 22) stays at (2, 3)
    // and gets only a new width.
    EXPECT_EQ(button.geometry(), QRect(c.frame.topLeft(), QSize(width, c.height)));
    EXPECT_EQ(button.sizeHint(), QSize(width, c.height));
    EXPECT_EQ(button.text(), title);
}

INSTANTIATE_TEST_SUITE_P(Frames, HNRoundButtonFrameTest,
                         ::testing::Values(FrameCase{"Empty", QRect(0, 0, 0, 0), true, 16},
                                           FrameCase{"WidthGiven", QRect(4, 6, 70, 0), false, 16},
                                           FrameCase{"HeightGiven", QRect(2, 3, 0, 22), true, 22},
                                           FrameCase{"BothGiven", QRect(0, 0, 30, 12), false, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HNRoundButton, MeasuredWidthGrowsWithTheTitle) {
    // A default QRect has width and height 0, so both sides are measured.
    HNRoundButton shortOne(u"a"_s, QRect(), Qt::gray, Qt::white, 8);
    HNRoundButton longOne(u"a much longer tag"_s, QRect(), Qt::gray, Qt::white, 8);
    // Wider than the padding alone, so the single letter has been counted as well.
    EXPECT_GT(shortOne.width(), 15);
    EXPECT_GT(longOne.width(), shortOne.width() + 40);
}

class HNRoundButtonClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 60);
        // The window is the parent and deletes the button, so the fixture holds a plain pointer.
        // The button is created before show() because a child added to a visible window stays
        // hidden until it is shown itself.
        button = new HNRoundButton(u"tag"_s, QRect(10, 10, 0, 0), Qt::gray, Qt::white, 8, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    HNRoundButton* button = nullptr;
};

TEST_F(HNRoundButtonClickTest, PlainClickSendsTheActionAndNoCallback) {
    int callbacks = 0;
    button->setClickWithOptionKeyCallback([&](HNRoundButton*) { ++callbacks; });
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(HNRoundButtonClickTest, AltClickCallsTheCallbackWithTheButtonAndSendsNoAction) {
    QList<HNRoundButton*> callers;
    button->setClickWithOptionKeyCallback([&](HNRoundButton* b) { callers.append(b); });
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::mouseClick(button, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    // Comparing the whole list proves both that the callback ran once and that it was given this
    // very button.
    EXPECT_EQ(callers, QList<HNRoundButton*>{button});
    EXPECT_EQ(clicked.count(), 0);
    // The press must not reach the ordinary button handling either, or the button would emit
    // pressed and stay down.
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_FALSE(button->isDown());
}

TEST_F(HNRoundButtonClickTest, AltClickWithoutCallbackDoesNothing) {
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::mouseClick(button, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(HNRoundButtonClickTest, CallbackMayDeleteTheButton) {
    int calls = 0;
    button->setClickWithOptionKeyCallback([&](HNRoundButton* b) {
        ++calls;
        delete b;
    });
    // QPointer turns null when its object is destroyed, so the deletion can be verified without
    // touching the dead button.
    QPointer<HNRoundButton> guard(button);
    // Worked out before the press, while the button still exists: (10, 10) + (5, 5) is (15, 15) in
    // the window.
    const QPoint where = button->geometry().topLeft() + QPoint(5, 5);
    // Press and release are sent apart, because mouseClick() would go on to send its release to
    // the deleted button. The release goes to the window instead.
    QTest::mousePress(button, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(guard.isNull());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::AltModifier, where);
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before alpha values can mean
    // anything.
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, which would otherwise fill the pixels
    // outside the pill.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The first row with a bright pixel: white text on black.
std::optional<int> firstInkRow(const QImage& image) {
    // Rows are scanned from the top, and red alone is enough for white on black. The threshold of
    // 100 passes over faint antialiased edges; an image without ink gives no value.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 100) return y;
    return std::nullopt;
}

TEST(HNRoundButtonDrawing, PillIsOnePixelNarrowerThanTheButton) {
    HNRoundButton button(u""_s, QRect(0, 0, 40, 16), QColor(0, 0, 255), Qt::white, 4);
    const QImage image = render(button);
    // Rows 4 to 11 lie between the corner curves of radius 4 in a height of 16, so the sides are
    // straight there. Column 38 is the last one painted and column 39 stays clear.
    for (int y = 4; y < 12; ++y) {
        EXPECT_EQ(image.pixel(38, y), qRgb(0, 0, 255)) << y;
        EXPECT_EQ(qAlpha(image.pixel(39, y)), 0) << y;
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 0, 255)) << y;
    }
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // a rounded corner
    EXPECT_EQ(image.pixel(20, 0), qRgb(0, 0, 255));
}

TEST(HNRoundButtonDrawing, TitleSitsOnePixelBelowTheTop) {
    const QString title = QStringLiteral("TAG");
    // Radius 0 and a black fill make the pill a plain black rectangle, so the title is the only
    // bright thing in it.
    HNRoundButton button(title, QRect(0, 0, 0, 20), QColor(0, 0, 0), QColor(255, 255, 255), 0);
    const QImage image = render(button);

    // The same title drawn at the very top of a plain rectangle of the pill's size.
    QImage reference(button.size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    {
        // The block ends the painter before the reference is read.
        QPainter painter(&reference);
        painter.setFont(HNRoundButton::titleFont());
        painter.setPen(Qt::white);
        // The width is one less than the button's, like the pill's, so both titles are centred
        // alike and their antialiasing matches.
        painter.drawText(QRectF(0, 0, button.width() - 1, button.height()), Qt::AlignHCenter | Qt::AlignTop, title);
    }
    const std::optional<int> top = firstInkRow(reference);
    ASSERT_TRUE(top.has_value()) << "no font to draw with";
    // Comparing with a reference drawn in the same font leaves out the unknown gap between the
    // font's ascent and the tops of its letters.
    EXPECT_EQ(firstInkRow(image), *top + 1);
}

}  // namespace
