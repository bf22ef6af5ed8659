#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace corvat {

// How a tag row is drawn under its text: a selected row is filled over its whole bounds in the
// selection colour, whether or not the window is active; any other row shows the table's
// background.
class CVTTagRowView final {
public:
    static QColor selectionColor() { return QColor(22, 160, 133); }
    static void draw(QPainter& painter, const QRect& bounds, bool selected);
};

}  // namespace corvat
