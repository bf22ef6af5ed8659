/*
 * Checks a frameless window that paints its own rounded background, by rendering it into an image
 * and reading single pixels. The drawing tests never show the window: they set size and colour,
 * render, and compare corners and inner points. The focus test does need a shown window, since it
 * sends real clicks to a field, a label and the bare background.
 */
#include "controls/RoundCornerWindow.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// Empty render flags leave out children and the window background, so the image holds just what
// the widget paints itself. It is cleared first because a new QImage has undefined contents, which
// would spoil the alpha check at the corners.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

void expectRoundedBackground(const QImage& image, QRgb colour) {
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // These points limit the rounding: (2, 2) and the edge points five pixels from a corner must
    // already have the full colour, with no blended rim.
    for (const QPoint inside : {QPoint(2, 2), QPoint(right - 2, bottom - 2), QPoint(5, 0), QPoint(0, 5),
                                QPoint(image.width() / 2, image.height() / 2)})
        EXPECT_EQ(image.pixel(inside), colour) << inside.x() << "," << inside.y();
}

TEST(RoundCornerWindow, IsAFramelessTranslucentWindow) {
    RoundCornerWindow window;
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(RoundCornerWindow, BackgroundIsARoundedRectangleInTheColourSet) {
    RoundCornerWindow window;
    window.resize(300, 200);
    window.setBgColor(QColor(20, 120, 220));
    EXPECT_EQ(window.bgColor(), QColor(20, 120, 220));
    const QImage image = render(window);
    ASSERT_EQ(image.size(), QSize(300, 200));
    expectRoundedBackground(image, qRgb(20, 120, 220));
}

TEST(RoundCornerWindow, CornersFollowTheWindowWhenItIsResized) {
    RoundCornerWindow window;
    window.resize(300, 200);
    window.setBgColor(QColor(20, 120, 220));
    // The resize comes after the colour is set, so a shape computed once for 300 × 200 would fail
    // here.
    window.resize(420, 260);
    const QImage image = render(window);
    expectRoundedBackground(image, qRgb(20, 120, 220));
    EXPECT_EQ(image.pixel(299, 199), qRgb(20, 120, 220));  // the old corner is plain background now
}

TEST(RoundCornerWindow, ClickOnTheBackgroundEndsEditing) {
    RoundCornerWindow window;
    window.resize(300, 200);
    window.setBgColor(Qt::white);
    auto* field = new QLineEdit(&window);
    field->setGeometry(20, 20, 200, 24);
    auto* label = new QLabel(u"Account"_s, &window);
    label->setGeometry(20, 100, 200, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    // focusWidget() remembers the child chosen for focus even while the window is inactive, so the
    // test does not depend on activation.
    ASSERT_EQ(window.focusWidget(), field);

    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(window.focusWidget(), field) << "a click in the field keeps it editing";

    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(window.focusWidget(), nullptr) << "a label passes the click on to the background";

    // The label click has cleared the focus, so it must be set again for the next click to prove
    // anything. The point (250, 170) lies outside both children.
    field->setFocus();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(250, 170));
    EXPECT_EQ(window.focusWidget(), nullptr);
    EXPECT_FALSE(field->hasFocus());
}

}  // namespace
