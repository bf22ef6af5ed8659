/*
 * Runs the show and hide transitions of FolderStyle on a real window and checks where the receiver
 * and the panel end up. A show moves the state from folded through animating to unfolded, and a
 * hide leads back; a call that does not fit the state returns false and leaves everything alone.
 * That state is shared by the whole program, so the fixture demands the folded state before each
 * test and restores it afterwards. Completions arrive through the event loop, so the tests start a
 * transition, check what is set at once, then wait and check the end.
 */
#include "controls/FolderStyle.h"

#include "controls/OrigamiOverlay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

// Records every place a widget is moved to.
class MoveRecorder : public QObject {
public:
    explicit MoveRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QPoint> places;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event arrives after the widget has its new position, so pos() is the place moved to.
        // Returning false lets the widget handle the event as usual.
        if (event->type() == QEvent::Move) places.append(static_cast<QWidget*>(watched)->pos());
        return false;
    }
};

// Counts the runs of a completion and keeps what the last one saw. The starting state is the
// animating one, so a completion that never ran cannot pass for one that saw a finished
// transition.
struct Calls {
    int count = 0;
    bool finished = false;
    OrigamiTransitionState stateWhenCalled = OrigamiStateAnimating;
    FolderStyle::Completion completion() {
        // The function holds a pointer to this object, so the object must stay in place until the
        // completion has run.
        return [this](bool done) {
            ++count;
            finished = done;
            // Read inside the callback: the state must have left animating before the completion
            // is called, so that a caller can start the next transition from there.
            stateWhenCalled = FolderStyle::state();
        };
    }
};

class FolderStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A state left over from an earlier test would make the shows below be refused, so the
        // test stops here instead.
        ASSERT_EQ(FolderStyle::state(), OrigamiStateFolded);
        window.resize(400, 300);
        receiver = new QWidget(&window);
        receiver->setGeometry(0, 0, 400, 300);
        receiver->setAutoFillBackground(true);
        // The panel starts without a parent, which is what makes a show place it in the receiver's
        // window.
        panel = std::make_unique<QWidget>();
        panel->resize(100, 300);
        window.show();
        // Move events are held back while a widget is hidden, so the recorder depends on the
        // window being on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override {
        // Leaves the program's one fold state as every test finds it.
        ASSERT_TRUE(QTest::qWaitFor([] { return FolderStyle::state() != OrigamiStateAnimating; }, 5000));
        // The closing hide takes no time, but its completion still comes later. It is waited for
        // because it points to the local calls object.
        if (FolderStyle::state() == OrigamiStateUnfolded) {
            Calls calls;
            ASSERT_TRUE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                               calls.completion()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count == 1; }, 5000));
        }
        EXPECT_EQ(FolderStyle::state(), OrigamiStateFolded);
    }

    // Runs the event loop until the count is reached, and gives false after five seconds, so a
    // lost completion fails the test rather than hanging it.
    bool waitFor(const Calls& calls, int count = 1) {
        return QTest::qWaitFor([&] { return calls.count >= count; }, 5000);
    }

    // The overlay is a child of the panel while a transition runs, so finding none means that
    // nothing is being drawn. The panel must exist when this is called.
    QWidget* overlay() const { return panel->findChild<OrigamiOverlay*>(); }

    // After refused calls in the folded state: nothing moved, placed or drawn, and no completion
    // comes later either.
    void expectUntouched(const Calls& calls) {
        EXPECT_EQ(FolderStyle::state(), OrigamiStateFolded);
        EXPECT_EQ(receiver->pos(), QPoint(0, 0));
        EXPECT_EQ(panel->parentWidget(), nullptr);
        EXPECT_EQ(overlay(), nullptr);
        // Gives a completion that was wrongly queued the time to arrive before the count is
        // checked.
        QTest::qWait(50);
        EXPECT_EQ(calls.count, 0);
    }

    QWidget window;
    // The window owns the receiver as its child and deletes it.
    QWidget* receiver = nullptr;
    // Once shown, the panel is a child of the window: it goes before the window does.
    std::unique_ptr<QWidget> panel;
};

TEST_F(FolderStyleTest, ShowOfTheTagPanelPutsItUnderTheReceiverAndSlidesTheReceiverAside) {
    // Installed before the show, so that the first step of the slide is recorded too.
    MoveRecorder moves(receiver);
    Calls calls;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 2, 0.5, OrigamiDirectionFromLeft,
                                                       calls.completion()));
    EXPECT_EQ(FolderStyle::state(), OrigamiStateAnimating);
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(panel->parentWidget(), &window);
    // Qt keeps sibling widgets in stacking order from back to front, so the smaller index means
    // the panel lies under the receiver and comes into view as the receiver moves away.
    EXPECT_LT(window.children().indexOf(panel.get()), window.children().indexOf(receiver));
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 100, 300));
    EXPECT_TRUE(panel->isVisible());
    ASSERT_NE(overlay(), nullptr);
    // Clicks must pass through the overlay to what lies beneath it.
    EXPECT_TRUE(overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay()->geometry(), panel->rect());

    ASSERT_TRUE(waitFor(calls));
    EXPECT_TRUE(calls.finished);
    EXPECT_EQ(calls.stateWhenCalled, OrigamiStateUnfolded);
    EXPECT_EQ(receiver->pos(), QPoint(100, 0));
    EXPECT_EQ(overlay(), nullptr);
    // The slide went through places in between, always onwards.
    ASSERT_GE(moves.places.size(), 3);
    EXPECT_EQ(moves.places.back(), QPoint(100, 0));
    // Equal neighbours are allowed, as two steps may round to the same pixel; a step back is not.
    for (qsizetype k = 1; k < moves.places.size(); ++k) {
        EXPECT_GE(moves.places[k].x(), moves.places[k - 1].x()) << k;
        EXPECT_EQ(moves.places[k].y(), 0) << k;
    }
    // A second completion would arrive during this wait.
    QTest::qWait(50);
    EXPECT_EQ(calls.count, 1);
}

TEST_F(FolderStyleTest, SecondShowWhileTheFirstRunsIsRefusedAndChangesNothing) {
    Calls first;
    Calls second;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 2, 0.3, OrigamiDirectionFromLeft,
                                                       first.completion()));
    auto other = std::make_unique<QWidget>();
    other->resize(80, 300);
    // The position is recorded rather than taken as zero. No event loop runs before it is read
    // again, so only the refused call could have changed it.
    const QPoint before = receiver->pos();
    EXPECT_FALSE(FolderStyle::showOrigamiTransitionWith(receiver, other.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                        second.completion()));
    EXPECT_EQ(other->parentWidget(), nullptr);
    EXPECT_EQ(other->findChild<OrigamiOverlay*>(), nullptr);
    EXPECT_EQ(receiver->pos(), before);
    EXPECT_EQ(FolderStyle::state(), OrigamiStateAnimating);
    // Nor may a hide cut in.
    EXPECT_FALSE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 2, 0.0, OrigamiDirectionFromLeft,
                                                        second.completion()));

    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(receiver->pos(), QPoint(100, 0));
    // Once a panel is open, a show is refused as well.
    EXPECT_FALSE(FolderStyle::showOrigamiTransitionWith(receiver, other.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                        second.completion()));
    EXPECT_EQ(FolderStyle::state(), OrigamiStateUnfolded);
    // Neither refused show nor the refused hide may run its completion later, and the first
    // completion must not run twice.
    QTest::qWait(50);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(receiver->pos(), QPoint(100, 0));
}

// The views are valid here, so the refusal rests on the folded state alone.
TEST_F(FolderStyleTest, HideWhileNothingIsOpenIsRefused) {
    Calls calls;
    EXPECT_FALSE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 2, 0.0, OrigamiDirectionFromLeft,
                                                        calls.completion()));
    expectUntouched(calls);
}

// Each call spoils one argument and keeps the others valid. A refusal must come before the panel
// is given a parent, as the check at the end finds it without one.
TEST_F(FolderStyleTest, RefusesMissingViewsAndUnknownDirections) {
    Calls calls;
    EXPECT_FALSE(FolderStyle::showOrigamiTransitionWith(nullptr, panel.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                        calls.completion()));
    EXPECT_FALSE(FolderStyle::showOrigamiTransitionWith(receiver, nullptr, 1, 0.0, OrigamiDirectionFromLeft,
                                                        calls.completion()));
    EXPECT_FALSE(
        FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, OrigamiDirection(4), calls.completion()));
    expectUntouched(calls);
}

TEST_F(FolderStyleTest, HideSlidesTheReceiverBackAndLeavesThePanelInPlace) {
    Calls show;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 2, 0.1, OrigamiDirectionFromLeft,
                                                       show.completion()));
    ASSERT_TRUE(waitFor(show));
    Calls hide;
    ASSERT_TRUE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 2, 0.2, OrigamiDirectionFromLeft,
                                                       hide.completion()));
    EXPECT_EQ(FolderStyle::state(), OrigamiStateAnimating);
    EXPECT_NE(overlay(), nullptr);
    ASSERT_TRUE(waitFor(hide));
    EXPECT_TRUE(hide.finished);
    EXPECT_EQ(hide.stateWhenCalled, OrigamiStateFolded);
    EXPECT_EQ(receiver->pos(), QPoint(0, 0));
    // A hide does not take the panel out of the window: a caller that wants it gone has to remove
    // it after the completion.
    EXPECT_EQ(panel->parentWidget(), &window);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 100, 300));
    EXPECT_EQ(overlay(), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(show.count, 1);
    EXPECT_EQ(hide.count, 1);
}

TEST_F(FolderStyleTest, ZeroSecondHideCompletesOnALaterTurn) {
    Calls show;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 2, 0.0, OrigamiDirectionFromLeft,
                                                       show.completion()));
    // Even a show of zero seconds returns first and completes later, so a caller can finish its
    // own work before the completion runs.
    EXPECT_EQ(show.count, 0);
    ASSERT_TRUE(waitFor(show));
    Calls hide;
    // Stays true for as long as the hide call is on the stack. A completion run from within that
    // call would replace the -1 in callsInside, which the check after the call would notice.
    bool insideCall = true;
    int callsInside = -1;
    ASSERT_TRUE(
        FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 2, 0.0, OrigamiDirectionFromLeft, [&](bool done) {
            if (insideCall) callsInside = hide.count;
            hide.completion()(done);
        }));
    insideCall = false;
    EXPECT_EQ(callsInside, -1);
    EXPECT_EQ(hide.count, 0);
    // Until the event loop runs, the transition counts as under way, so another show or hide would
    // be refused.
    EXPECT_EQ(FolderStyle::state(), OrigamiStateAnimating);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor(hide));
    EXPECT_EQ(hide.stateWhenCalled, OrigamiStateFolded);
    EXPECT_EQ(receiver->pos(), QPoint(0, 0));
}

TEST_F(FolderStyleTest, ShowOfAPanelWithAParentLeavesItWhereItIs) {
    auto* holder = new QWidget(&window);
    holder->setGeometry(0, 0, 400, 300);
    // A new child is put on top of its siblings; lowering the holder keeps the receiver above it
    // and the panel inside it.
    holder->lower();
    panel->setParent(holder);
    Calls calls;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                       calls.completion()));
    ASSERT_TRUE(waitFor(calls));
    // A show gives a parent only to a panel that has none; a caller's own arrangement of widgets
    // is kept.
    EXPECT_EQ(panel->parentWidget(), holder);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 100, 300));
    // Put back the parentless panel that TearDown hides.
    Calls hide;
    ASSERT_TRUE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, OrigamiDirectionFromLeft,
                                                       hide.completion()));
    ASSERT_TRUE(waitFor(hide));
    panel->setParent(nullptr);
}

TEST_F(FolderStyleTest, WithoutFoldsThePanelIsCoveredAndTheReceiverStillSlides) {
    Calls calls;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 0, 0.2, OrigamiDirectionFromLeft,
                                                       calls.completion()));
    ASSERT_NE(overlay(), nullptr);
    // Grabbing paints the overlay at once, without the event loop, so this is the picture at the
    // start of the slide. The probed point (50, 150) is the middle of the 100 by 300 panel.
    const QImage covered = overlay()->grab().toImage();
    EXPECT_EQ(QColor(covered.pixel(50, 150)), OrigamiOverlay::containerColor());
    ASSERT_TRUE(waitFor(calls));
    EXPECT_EQ(receiver->pos(), QPoint(100, 0));
}

// The receiver slides by the width of the panel, so a width of 0 leaves it at x = 0. The state
// must still reach unfolded and the completion must still run, or later calls would be refused.
TEST_F(FolderStyleTest, APanelWithoutWidthStillCompletes) {
    panel->resize(0, 300);
    Calls show;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 3, 0.05, OrigamiDirectionFromLeft,
                                                       show.completion()));
    ASSERT_TRUE(waitFor(show));
    EXPECT_EQ(receiver->pos(), QPoint(0, 0));
    EXPECT_EQ(show.stateWhenCalled, OrigamiStateUnfolded);
}

TEST_F(FolderStyleTest, APanelThatGoesAwayMidwayStillCompletes) {
    Calls calls;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 2, 0.2, OrigamiDirectionFromLeft,
                                                       calls.completion()));
    // Deletes the panel, and the overlay with it, before the event loop has run. The receiver must
    // still travel the full 100 pixels, so the slide cannot depend on the panel after the start.
    panel.reset();
    ASSERT_TRUE(waitFor(calls));
    EXPECT_EQ(calls.stateWhenCalled, OrigamiStateUnfolded);
    EXPECT_EQ(receiver->pos(), QPoint(100, 0));
    // TearDown hands the panel to the closing hide and asserts that the hide is accepted, so a new
    // one takes the lost one's place.
    panel = std::make_unique<QWidget>();
    panel->resize(100, 300);
}

struct PlaceCase {
    const char* name;
    OrigamiDirection direction;
    QRect panelFrame;
    QPoint receiverShown;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FolderStylePlaceTest : public FolderStyleTest, public ::testing::WithParamInterface<PlaceCase> {};

// A receiver (20, 10, 300, 200) in a window 300 high, a panel 100 x 40.
TEST_P(FolderStylePlaceTest, EndFramesOfShowAndHide) {
    const PlaceCase& c = GetParam();
    // The receiver stands away from the window's corner, so a frame reckoned from the window
    // instead of the receiver would show up.
    receiver->setGeometry(20, 10, 300, 200);
    panel->resize(100, 40);
    Calls show;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, c.direction, show.completion()));
    // Checked before any waiting: the panel has its final frame as soon as the call returns.
    EXPECT_EQ(panel->geometry(), c.panelFrame);
    ASSERT_TRUE(waitFor(show));
    EXPECT_EQ(receiver->geometry(), QRect(c.receiverShown, QSize(300, 200)));
    Calls hide;
    // Takes the same direction as the show, which is what brings the receiver back to where it
    // began.
    ASSERT_TRUE(FolderStyle::hideOrigamiTransitionWith(receiver, panel.get(), 1, 0.0, c.direction, hide.completion()));
    ASSERT_TRUE(waitFor(hide));
    EXPECT_EQ(receiver->geometry(), QRect(20, 10, 300, 200));
    EXPECT_EQ(panel->geometry(), c.panelFrame);
}

// From the sides and the bottom, the panel is aligned to the receiver's lower edge: 10 + 200 - 40
// = 170. From the right it also ends at the receiver's right edge, 320 - 100 = 220. The receiver
// moves away from the named side by the panel's width or height, so from the right it goes to 20 -
// 100 = -80 and from the bottom to 10 - 40 = -30.
INSTANTIATE_TEST_SUITE_P(
    Directions, FolderStylePlaceTest,
    ::testing::Values(PlaceCase{"FromRight", OrigamiDirectionFromRight, {220, 170, 100, 40}, {-80, 10}},
                      PlaceCase{"FromLeft", OrigamiDirectionFromLeft, {20, 170, 100, 40}, {120, 10}},
                      PlaceCase{"FromBottom", OrigamiDirectionFromBottom, {20, 170, 100, 40}, {20, -30}},
                      PlaceCase{"FromTop", OrigamiDirectionFromTop, {20, 10, 100, 40}, {20, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderStyleTest, FilterBarFromTheTopUnfoldsAtTheReceiversTop) {
    // One pixel wider than the receiver: the panel keeps its own size and is not fitted to it.
    // Only the height counts for the slide, so the receiver ends at y = 33.
    panel->resize(401, 33);
    Calls show;
    ASSERT_TRUE(FolderStyle::showOrigamiTransitionWith(receiver, panel.get(), 1, 0.3, OrigamiDirectionFromTop,
                                                       show.completion()));
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 401, 33));
    ASSERT_TRUE(waitFor(show));
    EXPECT_EQ(receiver->pos(), QPoint(0, 33));
}

}  // namespace
