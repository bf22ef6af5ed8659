/*
 * Runs the fold transition as one state machine for the whole program. startTransition checks the
 * request, places the panel for a show, takes its picture, covers it with an overlay and starts an
 * OrigamiRun. The run moves overlay and receiver from one animation going from 0 to 1, then, in a
 * queued call, removes the overlay, sets the resting state and calls the completion. The state
 * goes from folded through animating to unfolded and back the same way, so a second fold cannot
 * start before the first has finished.
 */
#include "controls/FolderStyle.h"

#include "controls/OrigamiOverlay.h"
#include "controls/ParametricKeyframes.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace corvat {

namespace {

// Shared by all views: while one panel is unfolded, a show for another is refused.
OrigamiTransitionState transitionState = OrigamiStateFolded;

double parentHeight(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent ? double(parent->height()) : 0.0;
}

// One accepted show or hide, from its call until its completion has run. It belongs to neither
// view, so a view that goes away meanwhile does not keep the run from finishing.
class OrigamiRun : public QObject {
public:
    // The eased positions are worked out once, for the single axis that moves: x when the strips
    // cut along the width, y otherwise.
    OrigamiRun(QWidget* receiver, OrigamiOverlay* overlay, bool show, bool alongWidth, const QPoint& from,
               const QPoint& to, FolderStyle::Completion completion)
        : receiver_(receiver),
          overlay_(overlay),
          show_(show),
          alongWidth_(alongWidth),
          from_(from),
          to_(to),
          completion_(std::move(completion)),
          slide_(parametricKeyframeValues(show ? origamiEaseOut : origamiEaseIn, alongWidth ? from.x() : from.y(),
                                          alongWidth ? to.x() : to.y())) {}

    void start(double duration) {
        // A child of the run, so it is deleted with it.
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Seconds become whole milliseconds: 0.25 gives 250. The cap of a million seconds keeps
        // the product within int, and zero, negative or NaN durations give 0.
        animation->setDuration(duration > 0.0 ? int(std::lround(std::min(duration, 1.0e6) * 1000.0)) : 0);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { step(value.toDouble()); });
        // A run without duration finishes inside start(); its completion still waits for a later
        // turn, so it never runs inside the caller's call.
        connect(animation, &QVariantAnimation::finished, this, [this] {
            // Puts the receiver on its exact end position, whatever the last step rounded to.
            if (receiver_) receiver_->move(to_);
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        });
        animation->start();
    }

private:
    // The guarded pointers turn null when their widget is destroyed, so overlay and receiver are
    // each skipped on their own.
    void step(double progress) {
        if (overlay_) overlay_->setProgress(progress);
        if (!receiver_) return;
        const int place = int(std::lround(parametricKeyframeValueAt(slide_, progress)));
        receiver_->move(alongWidth_ ? QPoint(place, from_.y()) : QPoint(from_.x(), place));
    }

    void finish() {
        // Deleting is harmless if the overlay has already gone. It and the state are settled
        // before the completion runs, so the completion may start the opposite fold at once.
        delete overlay_.data();
        transitionState = show_ ? OrigamiStateUnfolded : OrigamiStateFolded;
        // Moved to a local and called last, so the callback does not depend on the run's members.
        FolderStyle::Completion completion = std::move(completion_);
        deleteLater();
        if (completion) completion(true);
    }

    QPointer<QWidget> receiver_;
    QPointer<OrigamiOverlay> overlay_;
    bool show_;
    bool alongWidth_;
    QPoint from_;
    QPoint to_;
    FolderStyle::Completion completion_;
    QList<double> slide_;
};

bool startTransition(QWidget* receiver, QWidget* panel, int folds, double duration, OrigamiDirection direction,
                     FolderStyle::Completion completion, bool show) {
    if (!receiver || !panel || receiver == panel || !isOrigamiDirection(direction)) return false;
    // A show needs the folded state and a hide the unfolded one, so both are refused while a fold
    // is running.
    if (transitionState != (show ? OrigamiStateFolded : OrigamiStateUnfolded)) return false;
    // Set only after every check has passed; from here on a run is always started, and its
    // finish() ends this state.
    transitionState = OrigamiStateAnimating;

    if (show && !panel->parentWidget()) {
        if (QWidget* parent = receiver->parentWidget()) {
            panel->setParent(parent);
            // stackUnder needs siblings, so it follows setParent; setParent hides the widget, so
            // show() must come after it.
            panel->stackUnder(receiver);
            panel->show();
        }
    }

    // Frames are worked out as the panel's side is described (from the bottom left) and turned
    // back into Qt's measure.
    const QSizeF panelSize(panel->size());
    // A hide uses the opposite offset, taken from the panel's present size. The panel must
    // therefore keep its size between show and hide for the receiver to return to its old place.
    const QPointF offset = show ? origamiShowOffset(direction, panelSize) : -origamiShowOffset(direction, panelSize);
    const QRectF receiverFrame = origamiFlipped(QRectF(receiver->geometry()), parentHeight(receiver));
    const QRectF newReceiverFrame = origamiFlipped(receiverFrame.translated(offset), parentHeight(receiver));
    if (show) {
        const QRectF panelFrame = origamiPanelFrame(direction, receiverFrame, panelSize);
        panel->setGeometry(origamiFlipped(panelFrame, parentHeight(panel)).toRect());
    }

    // The picture is taken at the panel's placed size, before anything covers it.
    const QImage picture = FolderStyle::imageWithSubviews(panel);
    // The two sizes can differ: the panel's is in logical units, the picture's in device pixels. A
    // panel 300 wide at pixel ratio 2 gives a picture 600 wide.
    const QList<OrigamiJoint> joints = origamiJoints(direction, QSizeF(panel->size()), picture.size(), folds, show);
    auto* overlay = new OrigamiOverlay(panel, picture, joints);
    overlay->raise();
    overlay->show();

    // Has no parent and is held by nobody; it deletes itself in finish().
    auto* run = new OrigamiRun(receiver, overlay, show, origamiCutsAlongWidth(direction), receiver->pos(),
                               newReceiverFrame.topLeft().toPoint(), std::move(completion));
    run->start(duration);
    return true;
}

}  // namespace

OrigamiTransitionState FolderStyle::state() { return transitionState; }

bool FolderStyle::showOrigamiTransitionWith(QWidget* receiver, QWidget* panel, int folds, double duration,
                                            OrigamiDirection direction, Completion completion) {
    return startTransition(receiver, panel, folds, duration, direction, std::move(completion), true);
}

bool FolderStyle::hideOrigamiTransitionWith(QWidget* receiver, QWidget* panel, int folds, double duration,
                                            OrigamiDirection direction, Completion completion) {
    return startTransition(receiver, panel, folds, duration, direction, std::move(completion), false);
}

QImage FolderStyle::imageWithSubviews(QWidget* view) {
    if (!view) return {};
    // grab() renders the view and its children off screen, so the view need not be visible.
    return view->grab().toImage();
}

}  // namespace corvat
