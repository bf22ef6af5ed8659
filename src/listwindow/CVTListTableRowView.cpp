#include "listwindow/CVTListTableRowView.h"

#include <QPainter>

namespace corvat {

void CVTListTableRowView::draw(QPainter& painter, const QRect& bounds, bool selected) {
    painter.fillRect(bounds, selected ? selectionColor() : backgroundColor());
    painter.fillRect(separateLineRect(bounds), separatorColor());
}

}  // namespace corvat
