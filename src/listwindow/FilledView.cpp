#include "listwindow/FilledView.h"

namespace corvat {

FilledView::FilledView(const QString& name, const QColor& colour, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    QPalette filled = palette();
    filled.setColor(QPalette::Window, colour);
    setPalette(filled);
    setAutoFillBackground(true);
}

}  // namespace corvat
