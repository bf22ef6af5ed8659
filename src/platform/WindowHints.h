#pragma once

#include <QtGui/qwindowdefs.h>

namespace corvat {

// Hints to the window manager about one top-level window, in EWMH terms. Without an X11 display
// (offscreen runs, Wayland) nothing is set.
class WindowHints {
public:
    // Keeps the window off the taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER)
    // or lets it back on. A window not yet mapped gets the state property the window manager
    // reads when it maps it; a mapped one asks the window manager with a client message.
    static void setSkipTaskbarAndPager(WId window, bool mapped, bool skip);
};

}  // namespace corvat
