#pragma once

#include <QObject>

class QWidget;

namespace corvat {

// The Dock-icon-hidden mode: every top-level window is kept off the taskbar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER), those shown now and those shown later. Without an
// X11 display the hints are not set.
class DockIconMode : public QObject {
    Q_OBJECT
public:
    static DockIconMode& instance();

    void setHidden(bool hidden);
    bool isHidden() const { return hidden_; }

    // Sets or clears the two hints on one window.
    static void applyHints(QWidget* window, bool skip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DockIconMode() = default;
    bool hidden_ = false;
    bool filtering_ = false;
};

}  // namespace corvat
