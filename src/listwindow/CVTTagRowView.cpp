#include "listwindow/CVTTagRowView.h"

#include <QPainter>

namespace corvat {

void CVTTagRowView::draw(QPainter& painter, const QRect& bounds, bool selected) {
    if (selected) painter.fillRect(bounds, selectionColor());
}

}  // namespace corvat
