/*
 * Covers small window and menu helpers: the arithmetic that centres a frame in an area, the
 * function that shows and centres a real window, the menu separator, and the layout and painting
 * of a window with its own title bar. The arithmetic is checked with fixed rectangles and needs no
 * window. The tests on real windows compare against the screen's available area, so they do not
 * depend on a particular resolution.
 */
#include "controls/MenuHelper.h"
#include "controls/WindowCentering.h"

#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct CentreCase {
    const char* name;
    QSize frame;
    QRect area;
    QPoint origin;
};

class CenteredFrameOriginTest : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CenteredFrameOriginTest, CentresInTheArea) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(centeredFrameOrigin(c.frame, c.area), c.origin);
}

// The origin is the area's corner plus half the spare room: below the panel, y = 32 + (992 − 300)
// / 2 = 378. Where the frame is larger than the area, the spare room is negative and the origin
// stays at the area's edge: a height of 1200 in 992 would give −72, but 32 is expected, which
// keeps the top edge in the area.
INSTANTIATE_TEST_SUITE_P(
    Areas, CenteredFrameOriginTest,
    ::testing::Values(CentreCase{"WholeScreen", QSize(400, 300), QRect(0, 0, 1280, 1024), QPoint(440, 362)},
                      CentreCase{"BelowATopPanel", QSize(400, 300), QRect(0, 32, 1280, 992), QPoint(440, 378)},
                      CentreCase{"SecondScreen", QSize(200, 100), QRect(1280, 0, 1920, 1080), QPoint(2140, 490)},
                      CentreCase{"TallerThanTheArea", QSize(300, 1200), QRect(0, 32, 1280, 992), QPoint(490, 32)},
                      CentreCase{"WiderThanTheArea", QSize(2000, 100), QRect(1280, 0, 1920, 1080), QPoint(1280, 490)}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the frame with its decoration, not just the contents. One pixel of difference is
// allowed for integer halving: a 400 wide frame in an area 1281 wide starts at 440, so its centre
// is 639 against 640.
void expectCentred(const QWidget& window) {
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
}

TEST(ShowWindowAndCenterIt, ShowsAHiddenWindowCentred) {
    QWidget window;
    window.resize(320, 240);
    // Puts the window in a corner first, so that being centred cannot be a result of its default
    // placement.
    window.move(0, 0);
    showWindowAndCenterIt(&window);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectCentred(window);
}

TEST(ShowWindowAndCenterIt, CentresAVisibleWindowAgain) {
    QWidget window;
    window.resize(320, 240);
    showWindowAndCenterIt(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(10, 10);
    // Gives the window system time to carry out the move, so that it cannot arrive after the
    // centring and undo it.
    QTest::qWait(50);
    showWindowAndCenterIt(&window);
    EXPECT_TRUE(window.isVisible());
    expectCentred(window);
}

TEST(ShowWindowAndCenterIt, RestoresAMinimizedWindow) {
    QWidget window;
    window.resize(320, 240);
    // Showing alone is not enough for this state; the minimized flag has to be cleared as well.
    window.showMinimized();
    showWindowAndCenterIt(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(AddSeparateItem, AppendsASeparator) {
    QMenu menu;
    menu.addAction(u"Open"_s);
    addSeparateItem(&menu);
    menu.addAction(u"Quit"_s);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isSeparator());
}

}  // namespace

#include "controls/TitleBarWindow.h"

#include <QMenuBar>
#include <QPainter>

TEST(TitleBarWindowTest, BarOfSixtyPointsPaintedByItsHandlerOverTheContent) {
    corvat::TitleBarWindow window;
    window.resize(375, 400);
    auto* content = new QWidget;
    window.setContentView(content);
    window.setMenuBar(new QMenuBar);
    window.setBarDrawHandler([](QPainter& painter, const QRect& bounds) { painter.fillRect(bounds, Qt::red); });
    window.show();
    // Lets the layout settle before any geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.barView()->height(), corvat::TitleBarWindow::kBarHeight);
    EXPECT_EQ(window.barView()->width(), 375);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the content starts
    // directly under the bar, with neither gap nor overlap, and reaches the window's last row.
    EXPECT_EQ(content->y(), window.barView()->geometry().bottom() + 1);
    EXPECT_EQ(content->geometry().bottom(), window.height() - 1);
    // Grabbing makes the bar paint itself, which runs the handler set above; a red centre pixel
    // shows that its drawing reached the bar.
    const QImage bar = window.barView()->grab().toImage();
    EXPECT_EQ(bar.pixelColor(bar.width() / 2, bar.height() / 2), QColor(Qt::red));
}
