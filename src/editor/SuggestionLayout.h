#pragma once

#include <QKeySequence>
#include <QList>
#include <QRect>

namespace corvat {

// Where the suggestion buttons go under the tag field. Frames are measured from the content
// view's bottom-left corner (y grows upwards): rows start at the tag field's left edge, 30 below
// its bottom, buttons side by side without gaps; a button whose right edge would pass x 400
// starts a new row 25 lower. The window grows by 10, plus 25 per new row.
class SuggestionLayout final {
public:
    static constexpr int kFirstRowDrop = 30;
    static constexpr int kButtonHeight = 16;
    static constexpr int kRightLimit = 400;
    static constexpr int kRowStep = 25;
    static constexpr int kBaseGrowth = 10;

    struct Result {
        QList<QRect> frames;  // one per width, bottom-left coordinates
        int growth = 0;
    };

    // tagFieldOrigin: the tag field's frame origin (its bottom-left corner).
    static Result layOut(const QPoint& tagFieldOrigin, const QList<int>& widths);

    // Ctrl and the digit for the first ten buttons (1 to 9, then 0); nothing from the eleventh on.
    static QKeySequence shortcutForPosition(int position);

    // A frame measured from the parent's bottom-left corner, in Qt's top-left coordinates (and,
    // being its own inverse, a Qt frame in bottom-left measure).
    static QRect fromBottomLeft(const QRect& frame, int parentHeight);
};

}  // namespace corvat
