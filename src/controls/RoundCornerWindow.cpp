/*
 * Paints a frameless window's background and drops keyboard focus on a click. The translucent
 * attribute lets whatever lies behind show through at the corners left unpainted.
 */
#include "controls/RoundCornerWindow.h"

#include <QPainter>
#include <QPainterPath>

namespace corvat {

RoundCornerWindow::RoundCornerWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundCornerWindow::setBgColor(const QColor& color) {
    bgColor_ = color;
    update();
}

void RoundCornerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A default QColor is invalid, which marks the state before any colour is set.
    if (!bgColor_.isValid()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(background, bgColor_);
}

void RoundCornerWindow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // focusWidget() is null when no child has taken the focus.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
}

}  // namespace corvat
