#pragma once

#include <QPainterPath>
#include <QRectF>

namespace corvat {

// A closed chevron pointing right, centred in rect. Its box is scale times the rectangle's size
// (1: it fills the rectangle); thick is the width of each arm, measured along x. Directions 1 and
// 2 both give the right-pointing chevron; any other direction gives an empty path.
QPainterPath customBezierPathOfArrowSymbolWithRect(const QRectF& rect, double scale, double thick, int direction);

}  // namespace corvat
