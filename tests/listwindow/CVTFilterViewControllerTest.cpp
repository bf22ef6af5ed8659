#include "listwindow/CVTFilterViewController.h"

#include "controls/HNRoundButton.h"
#include "listwindow/CVTFilterViewControllerDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// Writes down every report, with the bar's height at the moment of a height report.
class Recorder : public CVTFilterViewControllerDelegate {
public:
    QStringList reports;
    bool removeClicked = false;  // answers a click as the list window does: the pill goes

    void filterViewControllerDidChangeHeight(CVTFilterViewController* bar, double change) override {
        reports << QStringLiteral("height %1 at %2").arg(change).arg(bar->view()->height());
    }
    void filterViewControllerDidClickFilter(CVTFilterViewController* bar, const QString& title) override {
        reports << u"click "_s + title;
        if (removeClicked) bar->addFilter(title);
    }
    void filterViewControllerDidCloseFilter(CVTFilterViewController*) override { reports << u"close"_s; }
};

int pillWidth(const QString& title) { return HNRoundButton(title, QRect(0, 0, 0, 18), Qt::gray, Qt::white, 8).width(); }

struct Bar {
    Recorder recorder;
    CVTFilterViewController bar;
    explicit Bar(int width) {
        bar.setDelegate(&recorder);
        bar.view()->resize(width, bar.view()->height());
    }
    ~Bar() { bar.setDelegate(nullptr); }
    QRect frameOf(const QString& title) const {
        for (const HNRoundButton* pill : bar.buttons())
            if (pill->text() == title) return pill->geometry();
        return {};
    }
    // Every pill lies inside the bar.
    bool allInside() const {
        for (const HNRoundButton* pill : bar.buttons())
            if (!bar.view()->rect().contains(pill->geometry())) return false;
        return true;
    }
};

TEST(CVTFilterViewControllerTest, AddingATitleShownAlreadyRemovesItsPill) {
    Bar b(400);
    EXPECT_TRUE(b.bar.addFilter(u"alpha"_s));
    EXPECT_TRUE(b.bar.addFilter(u"beta"_s));
    EXPECT_EQ(b.frameOf(u"beta"_s).x(), 10 + pillWidth(u"alpha"_s));
    EXPECT_FALSE(b.bar.addFilter(u"alpha"_s));
    EXPECT_EQ(b.bar.filters(), QStringList({u"beta"_s}));
    ASSERT_EQ(b.bar.buttons().size(), 1u);
    EXPECT_EQ(b.frameOf(u"beta"_s), QRect(10, 8, pillWidth(u"beta"_s), 18));
    EXPECT_TRUE(b.recorder.reports.isEmpty());
}

TEST(CVTFilterViewControllerTest, TheLastPillGoneClosesTheBarAndStaysDrawn) {
    Bar b(400);
    b.bar.addFilter(u"only"_s);
    QPointer<HNRoundButton> pill = b.bar.buttons().front();
    EXPECT_FALSE(b.bar.addFilter(u"only"_s));
    EXPECT_EQ(b.recorder.reports, QStringList({u"close"_s}));
    EXPECT_TRUE(b.bar.filters().isEmpty());
    EXPECT_TRUE(b.bar.buttons().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->isHidden());
}

TEST(CVTFilterViewControllerTest, TheCloseButtonAsksToCloseAndKeepsThePills) {
    Bar b(400);
    b.bar.addFilter(u"one"_s);
    b.bar.addFilter(u"two"_s);
    b.bar.closeBtn()->click();
    EXPECT_EQ(b.recorder.reports, QStringList({u"close"_s}));
    EXPECT_EQ(b.bar.filters(), QStringList({u"one"_s, u"two"_s}));
    EXPECT_EQ(b.bar.buttons().size(), 2u);
}

TEST(CVTFilterViewControllerTest, APillPastTheLimitOpensARowBelowAndTheBarGrowsDownwards) {
    const int wa = pillWidth(u"first"_s), wb = pillWidth(u"second"_s);
    // The second pill ends one point past the bar's width - 20.
    Bar b(10 + wa + wb + 20 - 1);
    b.bar.addFilter(u"first"_s);
    b.bar.addFilter(u"second"_s);
    // Told before the frame changed.
    EXPECT_EQ(b.recorder.reports, QStringList({u"height 25 at 33"_s}));
    EXPECT_EQ(b.bar.floor(), 2);
    EXPECT_EQ(b.bar.view()->height(), 58);
    EXPECT_EQ(b.bar.view()->y(), 0);  // the top edge stays
    EXPECT_EQ(b.frameOf(u"first"_s), QRect(10, 8, wa, 18));
    EXPECT_EQ(b.frameOf(u"second"_s), QRect(10, 33, wb, 18));
}

TEST(CVTFilterViewControllerTest, AWidthBetweenTheTwoLimitsMovesThePillAtTheNextReflow) {
    const int wa = pillWidth(u"first"_s), wb = pillWidth(u"second"_s);
    Bar b(10 + wa + wb + 20);  // the second pill ends exactly at the bar's width - 20
    b.bar.addFilter(u"first"_s);
    b.bar.addFilter(u"second"_s);
    EXPECT_EQ(b.bar.floor(), 1);
    b.bar.resize();
    EXPECT_EQ(b.recorder.reports, QStringList({u"height 25 at 33"_s}));
    EXPECT_EQ(b.frameOf(u"second"_s), QRect(10, 33, wb, 18));
}

// Removing the only pill of the last row: the bar shrinks, and the next pill lands inside it.
TEST(CVTFilterViewControllerTest, RemovingTheOnlyPillOfTheLastRowShrinksTheBar) {
    const int wa = pillWidth(u"first"_s), wb = pillWidth(u"second"_s);
    Bar b(10 + wa + wb + 20 - 1);
    b.bar.addFilter(u"first"_s);
    b.bar.addFilter(u"second"_s);
    b.recorder.reports.clear();
    b.bar.addFilter(u"second"_s);
    EXPECT_EQ(b.recorder.reports, QStringList({u"height -25 at 58"_s}));
    EXPECT_EQ(b.bar.view()->height(), 33);
    b.bar.addFilter(u"x"_s);
    EXPECT_EQ(b.frameOf(u"x"_s), QRect(10 + wa, 8, pillWidth(u"x"_s), 18));
    EXPECT_TRUE(b.allInside());
}

// A removal lays the later pills out with the re-flow's tighter limit; when they need a row more,
// the bar grows for it.
TEST(CVTFilterViewControllerTest, ARemovalThatNeedsARowMoreGrowsTheBar) {
    const QString a = u"alpha"_s, bTitle = u"b"_s, c = u"a rather long long tag title"_s, d = u"d"_s;
    const int wa = pillWidth(a), wc = pillWidth(c), wd = pillWidth(d);
    ASSERT_LT(wd, wa + 4);
    const int width = 10 + wc + wd + 21;  // d, added after c, ends at the bar's width - 21
    ASSERT_LE(10 + wa + pillWidth(bTitle), width - 20);
    Bar b(width);
    for (const QString& title : {a, bTitle, c, d}) b.bar.addFilter(title);
    ASSERT_EQ(b.bar.floor(), 2);
    b.recorder.reports.clear();
    b.bar.addFilter(bTitle);
    EXPECT_EQ(b.recorder.reports, QStringList({u"height 25 at 58"_s}));
    EXPECT_EQ(b.bar.floor(), 3);
    EXPECT_EQ(b.frameOf(c), QRect(10, 33, wc, 18));
    EXPECT_EQ(b.frameOf(d), QRect(10, 58, wd, 18));
    EXPECT_TRUE(b.allInside());
}

TEST(CVTFilterViewControllerTest, ResizingReflowsInOneStep) {
    const int w1 = pillWidth(u"one"_s), w2 = pillWidth(u"two"_s), w3 = pillWidth(u"three"_s);
    Bar b(400);
    for (const QString& title : {u"one"_s, u"two"_s, u"three"_s}) b.bar.addFilter(title);
    b.bar.view()->show();  // a hidden widget hears of its resize only when shown
    // Narrow enough that every pill needs a row of its own: two more rows at once.
    b.bar.view()->resize(10 + std::max({w1, w2, w3}) + 25, b.bar.view()->height());
    EXPECT_EQ(b.recorder.reports, QStringList({u"height 50 at 33"_s}));
    EXPECT_EQ(b.bar.view()->height(), 83);
    EXPECT_EQ(b.frameOf(u"three"_s), QRect(10, 58, w3, 18));
    EXPECT_TRUE(b.allInside());
    b.bar.view()->resize(400, b.bar.view()->height());
    ASSERT_EQ(b.recorder.reports.size(), 2);
    EXPECT_EQ(b.recorder.reports.last(), QStringLiteral("height -50 at 83"));
    EXPECT_EQ(b.frameOf(u"three"_s), QRect(10 + w1 + w2, 8, w3, 18));
}

TEST(CVTFilterViewControllerTest, AnyWindowsResizeReflowsTheBar) {
    const int wa = pillWidth(u"first"_s), wb = pillWidth(u"second"_s);
    Bar b(10 + wa + wb + 20);
    b.bar.addFilter(u"first"_s);
    b.bar.addFilter(u"second"_s);
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.resize(120, 100);
    QTest::qWait(20);
    EXPECT_EQ(b.bar.floor(), 2);
}

// A clicked pill that the list window takes out of the bar goes once its click is over.
TEST(CVTFilterViewControllerTest, AClickedPillIsRemovedAfterItsClick) {
    Bar b(400);
    b.recorder.removeClicked = true;
    b.bar.addFilter(u"keep"_s);
    b.bar.addFilter(u"gone"_s);
    b.bar.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.bar.view()));
    QPointer<HNRoundButton> pill = b.bar.buttons().back();
    QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
    EXPECT_EQ(b.recorder.reports, QStringList({u"click gone"_s}));
    EXPECT_EQ(b.bar.filters(), QStringList({u"keep"_s}));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pill);
}

// A title toggled by the bar is in the filter exactly while its pill shows, whatever was in the
// filter before.
TEST(CVTFilterViewControllerTest, ThePillsAndTheFilterTitlesAgree) {
    Bar b(400);
    QStringList filterKeys{u"chosen in the tag list"_s};
    const QString title = u"chosen in the tag list"_s;
    for (int click = 1; click <= 4; ++click) {
        const bool shown = b.bar.addFilter(title);
        CVTFilterViewController::syncFilterKeys(filterKeys, title, shown);
        EXPECT_EQ(shown, click % 2 == 1) << click;
        EXPECT_EQ(filterKeys.contains(title), b.bar.filters().contains(title)) << click;
        EXPECT_LE(filterKeys.count(title), 1) << click;
    }
}

TEST(CVTFilterViewControllerTest, TheBarAndItsPillsAreDrawnInTheirColours) {
    Bar b(300);
    b.bar.addFilter(u"design"_s);
    b.bar.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.bar.view()));
    const QImage image = b.bar.view()->grab().toImage();
    const QRect pill = b.frameOf(u"design"_s);
    EXPECT_EQ(QColor(image.pixel(3, 3)), CVTFilterViewController::backgroundColor());
    EXPECT_EQ(QColor(image.pixel(pill.right() + 3, pill.center().y())), CVTFilterViewController::backgroundColor());
    EXPECT_EQ(QColor(image.pixel(pill.x() + 3, pill.center().y())), QColor(52, 73, 94));
    int light = 0;
    for (int x = pill.left(); x <= pill.right(); ++x)
        for (int y = pill.top(); y <= pill.bottom(); ++y)
            if (QColor(image.pixel(x, y)).lightness() > 200) ++light;
    EXPECT_GT(light, 10);  // the white title
}

}  // namespace
