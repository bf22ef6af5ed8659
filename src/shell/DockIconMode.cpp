/*
 * Applies the skip hints in two ways: setHidden updates the windows visible at that moment, in
 * both directions, and an application-wide event filter catches those shown later while the mode
 * is on.
 */
#include "shell/DockIconMode.h"

#include "platform/WindowHints.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace corvat {

DockIconMode& DockIconMode::instance() {
    // Made with new and not deleted, so no static destructor touches this QObject after the
    // application is gone.
    static DockIconMode* mode = new DockIconMode;
    return *mode;
}

void DockIconMode::setHidden(bool hidden) {
    hidden_ = hidden;
    // Installed once; without an application only the flag is kept, and a later call installs the
    // filter.
    if (!filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) applyHints(window, hidden);
}

bool DockIconMode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && hidden_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Without a native window there is nothing to hint yet, and asking for winId() would
        // create one.
        if (widget && widget->isWindow() && widget->windowHandle()) applyHints(widget, true);
    }
    return QObject::eventFilter(watched, event);
}

void DockIconMode::applyHints(QWidget* window, bool skip) {
    if (!window) return;
    WindowHints::setSkipTaskbarAndPager(window->winId(), window->testAttribute(Qt::WA_Mapped), skip);
}

}  // namespace corvat
