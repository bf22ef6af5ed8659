#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace corvat {

// The list window's fold requests, run one after the other. The fold transition runs one fold at
// a time in the whole program and refuses a show or hide asked for while another runs; so the
// window does not ask it directly but queues each request here, and every completion starts the
// next one waiting.
//
// A request is run when its turn comes, so it decides then, from the window's state at that
// moment, what to fold (or that nothing is left to do). It answers whether a fold was started;
// when one was, it calls done once the fold has run. A request that starts nothing (the fold
// refused, or nothing to do) answers false, puts the window in the state the fold would have left
// it in, and the queue goes on at once. Main thread only.
class FoldQueue final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Request = std::function<bool(const Done& done)>;

    explicit FoldQueue(QObject* parent = nullptr);

    // Runs the request now when no fold of the queue is running, else after those before it.
    void enqueue(Request request);
    // A fold of the queue has started and not yet called done.
    bool isRunning() const { return running_; }
    int waiting() const { return int(waiting_.size()); }

signals:
    // Nothing runs and nothing waits any more.
    void idle();

private:
    void runWaiting();

    std::deque<Request> waiting_;
    bool running_ = false;
    bool draining_ = false;
};

}  // namespace corvat
