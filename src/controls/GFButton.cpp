/*
 * Leaves all painting to its GFButtonCell, which draws the bezel and then the title over it.
 */
#include "controls/GFButton.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace corvat {

GFButton::GFButton(QWidget* parent) : QPushButton(parent) {}

GFButton::GFButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void GFButton::setGFButtonType(int type) {
    cell_.setGFButtonType(type);
    update();
}

void GFButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    cell_.drawBezelWithFrame(painter, QRectF(rect()), isDown());
    QStyleOptionButton option;
    // Copies the button's text, icon, state and palette into the option; the cell recolours its
    // own copy.
    initStyleOption(&option);
    cell_.drawTitle(painter, option, this);
}

}  // namespace corvat
