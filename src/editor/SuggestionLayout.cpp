#include "editor/SuggestionLayout.h"

namespace corvat {

SuggestionLayout::Result SuggestionLayout::layOut(const QPoint& tagFieldOrigin, const QList<int>& widths) {
    Result result;
    const int x0 = tagFieldOrigin.x();
    int x = x0;
    int y = tagFieldOrigin.y() - kFirstRowDrop;
    result.growth = kBaseGrowth;
    for (const int width : widths) {
        if (x + width > kRightLimit) {
            x = x0;
            y -= kRowStep;
            result.growth += kRowStep;
        }
        result.frames.append(QRect(x, y, width, kButtonHeight));
        x += width;
    }
    return result;
}

QKeySequence SuggestionLayout::shortcutForPosition(int position) {
    if (position >= 1 && position <= 9) return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + position));
    if (position == 10) return QKeySequence(Qt::CTRL | Qt::Key_0);
    return {};
}

QRect SuggestionLayout::fromBottomLeft(const QRect& frame, int parentHeight) {
    return QRect(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

}  // namespace corvat
