#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace corvat {

// Where a window frame of frameSize goes to be centred in area (a screen's available geometry).
// A frame larger than the area keeps its top-left edge inside it, so its title stays reachable.
QPoint centeredFrameOrigin(const QSize& frameSize, const QRect& area);

// Shows the window, raises and activates it, then centres it on its screen's available geometry;
// a window already shown is brought to the front and centred again.
void showWindowAndCenterIt(QWidget* window);

}  // namespace corvat
