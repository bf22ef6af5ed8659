#include "listwindow/FoldQueue.h"

#include <QPointer>

#include <memory>

namespace corvat {

namespace {

// One request's run: whether its done came, and whether it came before the request returned.
struct Turn {
    bool inCall = true;
    bool finished = false;
};

}  // namespace

FoldQueue::FoldQueue(QObject* parent) : QObject(parent) {}

void FoldQueue::enqueue(Request request) {
    if (!request) return;
    waiting_.push_back(std::move(request));
    runWaiting();
}

void FoldQueue::runWaiting() {
    // A fold that completes inside its own request must not run the next request nested in it:
    // the outermost call walks the queue.
    if (draining_) return;
    draining_ = true;
    while (!running_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        const auto turn = std::make_shared<Turn>();
        // A late completion of a queue that is gone does nothing.
        const QPointer<FoldQueue> self(this);
        const Done done = [this, self, turn] {
            if (!self || turn->finished) return;  // the queue is gone, or done came already
            turn->finished = true;
            if (turn->inCall) return;  // the loop below goes on
            running_ = false;
            runWaiting();
        };
        const bool started = request(done);
        turn->inCall = false;
        if (!started) turn->finished = true;  // a done that comes anyway counts for nothing
        if (turn->finished) running_ = false;
    }
    draining_ = false;
    if (!running_ && waiting_.empty()) emit idle();
}

}  // namespace corvat
