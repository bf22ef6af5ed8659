/*
 * Keeps a colour, a corner radius and an optional presentation colour, and paints from them: each
 * setter schedules a repaint, and painting takes its fill from shownColor().
 */
#include "shell/LayerView.h"

#include <QPainter>
#include <QPainterPath>

namespace corvat {

LayerView::LayerView(QWidget* parent) : QWidget(parent) {}

void LayerView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void LayerView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void LayerView::setPresentationColor(std::optional<QColor> color) {
    presentationColor_ = std::move(color);
    update();
}

void LayerView::paintEvent(QPaintEvent*) {
    const QColor color = shownColor();
    // A view that was given no colour holds an invalid QColor, so it paints nothing.
    if (!color.isValid()) return;
    QPainter painter(this);
    if (cornerRadius_ <= 0) {
        painter.fillRect(rect(), color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, color);
}

}  // namespace corvat
