#include "controls/WindowCentering.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace corvat {

QPoint centeredFrameOrigin(const QSize& frameSize, const QRect& area) {
    const int x = area.x() + (area.width() - frameSize.width()) / 2;
    const int y = area.y() + (area.height() - frameSize.height()) / 2;
    return QPoint(qMax(area.x(), x), qMax(area.y(), y));
}

void showWindowAndCenterIt(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    window->move(centeredFrameOrigin(window->frameGeometry().size(), screen->availableGeometry()));
}

}  // namespace corvat
