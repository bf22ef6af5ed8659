#pragma once

#include "controls/CalibratedColor.h"

#include <QRect>
#include <QRectF>

#include <cstdint>

class QPainter;
class QStyleOptionButton;
class QWidget;

namespace corvat {

// The base colours a gradient button can draw in.
enum GFButtonType : std::int32_t {
    GFButtonTypeLight = 0,
    GFButtonTypeBlue = 1,
    GFButtonTypeTeal = 2,
    GFButtonTypeGreen = 3,
    GFButtonTypeOrange = 4,
    GFButtonTypeRed = 5,
    GFButtonTypeDark = 6,
};

// Draws a gradient button: a bezel of radius 3 in the type's base colour with a one-point darker
// rim and a gradient from a lighter shade at the top to the base colour at the bottom (a flat
// darker shape while pressed), and the title in black on a light base colour, white on the
// others. The colours are worked out at every drawing.
class GFButtonCell {
public:
    std::int32_t gfButtonType() const { return gfButtonType_; }
    void setGFButtonType(std::int32_t type);

    // The base colour of the stored type; a value that is no type draws as GFButtonTypeLight.
    CalibratedColor getColorForButtonType() const;

    void drawBezelWithFrame(QPainter& painter, const QRectF& frame, bool highlighted) const;

    // Draws the button's label as the style would, in the title colour, keeping its font and
    // alignment; answers the rectangle it was drawn in.
    QRect drawTitle(QPainter& painter, const QStyleOptionButton& option, const QWidget* view) const;

private:
    std::int32_t gfButtonType_ = GFButtonTypeLight;
};

}  // namespace corvat
