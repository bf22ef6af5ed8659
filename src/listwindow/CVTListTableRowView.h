#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace corvat {

// How a bookmark row is drawn under its cell: the background, the selection, and a 1-point
// separator along the bottom of every row.
class CVTListTableRowView final {
public:
    static QColor backgroundColor() { return QColor(52, 73, 94); }
    static QColor selectionColor() { return QColor(44, 62, 80); }
    static QColor separatorColor() { return QColor(44, 62, 80); }
    static QRect separateLineRect(const QRect& bounds) { return QRect(bounds.x(), bounds.bottom(), bounds.width(), 1); }
    static void draw(QPainter& painter, const QRect& bounds, bool selected);
};

}  // namespace corvat
