#pragma once

#include "controls/OrigamiGeometry.h"

#include <QImage>

#include <functional>

class QWidget;

namespace corvat {

// The fold state of the whole program: one fold runs at a time, and shows and hides alternate.
enum OrigamiTransitionState : int {
    OrigamiStateFolded = 0,     // at start, and when a hide has finished
    OrigamiStateAnimating = 1,  // from an accepted show or hide until it has finished
    OrigamiStateUnfolded = 2,   // when a show has finished
};

// The fold transition: a panel opens beside a receiver view, which slides aside by the panel's
// width or height while a picture of the panel unfolds over it in 2·folds hinged strips; a hide
// folds the strips up again while the receiver slides back over the panel.
//
// Main thread only.
class FolderStyle {
public:
    // Called once, with true, when an accepted show or hide has finished; always on a later turn
    // of the event loop than the call that started it, never inside that call.
    using Completion = std::function<void(bool finished)>;

    static OrigamiTransitionState state();

    // Opens panel beside receiver. Accepted only while the state is OrigamiStateFolded, with both
    // views given and a known direction; a refused call answers false and changes nothing, and its
    // completion never runs. A panel without a parent is put into the receiver's parent, under
    // the receiver; a panel that has one stays where it is. The panel is placed at the receiver's
    // side the panel comes from, keeping its size; the receiver ends moved by the panel's size.
    static bool showOrigamiTransitionWith(QWidget* receiver, QWidget* panel, int folds, double duration,
                                          OrigamiDirection direction, Completion completion = {});

    // Closes the panel that a show opened (which one is not checked): accepted only while the
    // state is OrigamiStateUnfolded, otherwise as for a show. The receiver slides back by the
    // panel's size; the panel keeps its frame and its place among the widgets.
    static bool hideOrigamiTransitionWith(QWidget* receiver, QWidget* panel, int folds, double duration,
                                          OrigamiDirection direction, Completion completion = {});

    // A picture of the view with its children, at the view's size.
    static QImage imageWithSubviews(QWidget* view);
};

}  // namespace corvat
