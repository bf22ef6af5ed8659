#include "controls/WZButton.h"

namespace corvat {

WZButton::WZButton(QWidget* parent) : QPushButton(parent) { setCursor(Qt::PointingHandCursor); }

WZButton::WZButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

}  // namespace corvat
