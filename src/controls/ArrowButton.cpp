/*
 * Draws a chevron over an ordinary push button, building its path at each paint from the current
 * size and the values the setters stored.
 */
#include "controls/ArrowButton.h"

#include "controls/ArrowSymbolPath.h"

#include <QPainter>

namespace corvat {

ArrowButton::ArrowButton(QWidget* parent) : QPushButton(parent) { setCursor(Qt::PointingHandCursor); }

void ArrowButton::setThick(double thick) {
    thick_ = thick;
    update();
}

void ArrowButton::setScale(qint64 scale) {
    scale_ = scale;
    update();
}

void ArrowButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ArrowButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // A default QColor is invalid, so no chevron is drawn until a valid colour has been set.
    if (!color_.isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(customBezierPathOfArrowSymbolWithRect(QRectF(rect()), double(scale_), thick_, 1), color_);
}

}  // namespace corvat
