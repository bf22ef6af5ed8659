#include "listwindow/FoldQueue.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// A stand-in for the fold transition with its rules: one state for the whole program, a show only
// from folded, a hide only from unfolded, a refused call answers false and never completes.
// Durations are scaled down so a test takes milliseconds.
class FakeFold {
public:
    enum class State { Folded, Animating, Unfolded };
    State state = State::Folded;
    QStringList log;

    bool show(const QString& panel, int ms, std::function<void()> completion) {
        return start(State::Folded, State::Unfolded, u"show "_s + panel, ms, std::move(completion));
    }
    bool hide(const QString& panel, int ms, std::function<void()> completion) {
        return start(State::Unfolded, State::Folded, u"hide "_s + panel, ms, std::move(completion));
    }

private:
    bool start(State from, State to, const QString& what, int ms, std::function<void()> completion) {
        if (state != from) {
            log << u"refused "_s + what;
            return false;
        }
        state = State::Animating;
        log << what;
        QTimer::singleShot(ms, [this, to, what, completion] {
            state = to;
            log << u"done "_s + what;
            if (completion) completion();
        });
        return true;
    }
};

FoldQueue::Request fold(FakeFold& fake, bool show, const QString& panel, int ms = 5) {
    return [&fake, show, panel, ms](const FoldQueue::Done& done) {
        return show ? fake.show(panel, ms, done) : fake.hide(panel, ms, done);
    };
}

void waitIdle(FoldQueue& queue) {
    if (!queue.isRunning() && queue.waiting() == 0) return;
    QSignalSpy idle(&queue, &FoldQueue::idle);
    ASSERT_TRUE(idle.wait(2000));
}

TEST(FoldQueueTest, ARequestWaitsForTheFoldBeforeIt) {
    FakeFold fake;
    FoldQueue queue;
    queue.enqueue(fold(fake, true, u"panel"_s));
    EXPECT_TRUE(queue.isRunning());
    // Asked for while the show runs: the fold would refuse it, the queue holds it.
    queue.enqueue(fold(fake, false, u"panel"_s));
    EXPECT_EQ(queue.waiting(), 1);
    waitIdle(queue);
    EXPECT_EQ(fake.log, QStringList({u"show panel"_s, u"done show panel"_s, u"hide panel"_s, u"done hide panel"_s}));
    EXPECT_EQ(fake.state, FakeFold::State::Folded);
}

TEST(FoldQueueTest, ARefusedOrEmptyRequestLetsTheNextOneRunAtOnce) {
    FakeFold fake;
    FoldQueue queue;
    QStringList carriedOut;
    queue.enqueue([&](const FoldQueue::Done& done) {
        // Nothing is open: the hide is refused, and the request puts the window right itself.
        if (fake.hide(u"bar"_s, 5, done)) return true;
        carriedOut << u"bar taken away without a fold"_s;
        return false;
    });
    EXPECT_FALSE(queue.isRunning());
    queue.enqueue([](const FoldQueue::Done&) { return false; });  // nothing left to do
    queue.enqueue(fold(fake, true, u"panel"_s));
    waitIdle(queue);
    EXPECT_EQ(carriedOut, QStringList({u"bar taken away without a fold"_s}));
    EXPECT_EQ(fake.log, QStringList({u"refused hide bar"_s, u"show panel"_s, u"done show panel"_s}));
}

TEST(FoldQueueTest, ACompletionInsideItsOwnRequestRunsTheNextOneAfterIt) {
    FoldQueue queue;
    QStringList order;
    int depth = 0;
    int deepest = 0;
    for (int i = 0; i < 3; ++i) {
        queue.enqueue([&, i](const FoldQueue::Done& done) {
            ++depth;
            deepest = std::max(deepest, depth);
            order << QString::number(i);
            done();
            done();  // a second call counts for nothing
            --depth;
            return true;
        });
    }
    EXPECT_EQ(order, QStringList({u"0"_s, u"1"_s, u"2"_s}));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(queue.isRunning());
}

TEST(FoldQueueTest, ALateOrRepeatedDoneStartsNothingOutOfTurn) {
    FoldQueue queue;
    FoldQueue::Done first;
    FoldQueue::Done second;
    queue.enqueue([&](const FoldQueue::Done& done) {
        first = done;
        return true;
    });
    queue.enqueue([&](const FoldQueue::Done& done) {
        second = done;
        return true;
    });
    queue.enqueue([](const FoldQueue::Done&) { return false; });
    ASSERT_TRUE(first);
    EXPECT_FALSE(second);
    first();
    ASSERT_TRUE(second);
    first();  // the first fold's completion again: the second still runs
    EXPECT_TRUE(queue.isRunning());
    EXPECT_EQ(queue.waiting(), 1);
    second();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(queue.waiting(), 0);
}

TEST(FoldQueueTest, ACompletionAfterTheQueueIsGoneDoesNothing) {
    FoldQueue::Done kept;
    bool laterRan = false;
    {
        FoldQueue queue;
        queue.enqueue([&](const FoldQueue::Done& done) {
            kept = done;
            return true;
        });
        queue.enqueue([&](const FoldQueue::Done&) {
            laterRan = true;
            return false;
        });
    }
    kept();
    EXPECT_FALSE(laterRan);
}

// The window's races, on a small model of its tag panel and filter bar: each request looks at the
// window's state when its turn comes.
struct WindowModel {
    FakeFold fold;
    FoldQueue queue;
    bool barShown = false;
    bool panelShown = false;

    void showBar() {
        queue.enqueue([this](const FoldQueue::Done& done) {
            return fold.show(u"bar"_s, 10, [this, done] {
                barShown = true;
                done();
            });
        });
    }
    void closeBar() {
        queue.enqueue([this](const FoldQueue::Done& done) {
            if (!barShown) return false;
            return fold.hide(u"bar"_s, 10, [this, done] {
                barShown = false;
                done();
            });
        });
    }
    // Ctrl-T: a bar is folded away first (at once), then the panel toggles.
    void toggleTagView() {
        closeBar();
        queue.enqueue([this](const FoldQueue::Done& done) {
            const bool show = !panelShown;
            const auto finished = [this, done, show] {
                panelShown = show;
                done();
            };
            return show ? fold.show(u"panel"_s, 10, finished) : fold.hide(u"panel"_s, 10, finished);
        });
    }
};

TEST(FoldQueueTest, CtrlTDuringTheBarsUnfoldEndsWithThePanelAndNoBar) {
    WindowModel window;
    window.showBar();
    window.toggleTagView();  // while the bar still unfolds
    waitIdle(window.queue);
    EXPECT_TRUE(window.panelShown);
    EXPECT_FALSE(window.barShown);
    EXPECT_EQ(window.fold.state, FakeFold::State::Unfolded);
    EXPECT_EQ(window.fold.log.filter(u"refused"_s).size(), 0);
}

TEST(FoldQueueTest, AToggleTwiceWithinOneFoldEndsWhereItBegan) {
    WindowModel window;
    window.toggleTagView();
    window.toggleTagView();
    window.closeBar();  // a bar close asked for with no bar: nothing to do
    waitIdle(window.queue);
    EXPECT_FALSE(window.panelShown);
    EXPECT_EQ(window.fold.state, FakeFold::State::Folded);
    EXPECT_EQ(window.fold.log,
              QStringList({u"show panel"_s, u"done show panel"_s, u"hide panel"_s, u"done hide panel"_s}));
}

}  // namespace

TEST(FoldQueueTest, ADoneThatComesAfterTheQueueIsGoneDoesNothing) {
    FoldQueue::Done late;
    bool secondRan = false;
    {
        FoldQueue queue;
        queue.enqueue([&](const FoldQueue::Done& done) {
            late = done;
            return true;
        });
        queue.enqueue([&](const FoldQueue::Done&) {
            secondRan = true;
            return false;
        });
        EXPECT_TRUE(queue.isRunning());
    }
    ASSERT_TRUE(late);
    late();  // would walk a freed queue
    EXPECT_FALSE(secondRan);
}
