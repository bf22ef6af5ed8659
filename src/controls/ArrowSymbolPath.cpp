/*
 * Scales the rectangle about its centre and outlines a chevron in it as one closed path.
 */
#include "controls/ArrowSymbolPath.h"

namespace corvat {

QPainterPath customBezierPathOfArrowSymbolWithRect(const QRectF& rect, double scale, double thick, int direction) {
    QPainterPath path;
    if (direction == 1 || direction == 2) {
        const double w = rect.width() * scale;
        const double h = rect.height() * scale;
        const double x = rect.x() + (rect.width() - w) * 0.5;
        const double y = rect.y() + (rect.height() - h) * 0.5;
        // Runs from the inner notch round the upper arm, the tip and the lower arm. A 20 by 10
        // rectangle at the origin, scale 1 and thick 4, gives (16,5), (0,0), (4,0), (20,5),
        // (4,10), (0,10).
        path.moveTo(x + w - thick, y + h / 2);
        path.lineTo(x, y);
        path.lineTo(x + thick, y);
        path.lineTo(x + w, y + h / 2);
        path.lineTo(x + thick, y + h);
        path.lineTo(x, y + h);
    }
    path.closeSubpath();
    return path;
}

}  // namespace corvat
