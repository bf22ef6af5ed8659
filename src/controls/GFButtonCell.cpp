/*
 * Paints a gradient button from one stored type number. Both drawing methods look up the base
 * colour afresh: the bezel derives its shades from it, and the title takes black or white by its
 * lightness. Each method restores the painter it was given, so both can share one. The bezel has
 * to be drawn first, as it would cover the title.
 */
#include "controls/GFButtonCell.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace corvat {

namespace {

constexpr double kRadius = 3.0;
constexpr double kRimWidth = 1.0;
// Added to or taken from each channel: the light base of 0.85 gives a rim of 0.73 and a gradient
// top of 0.97.
constexpr float kShade = 0.12f;

QPainterPath roundedRect(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    return path;
}

}  // namespace

// Stored unchecked; an unknown value is resolved when the colour is looked up.
void GFButtonCell::setGFButtonType(std::int32_t type) { gfButtonType_ = type; }

CalibratedColor GFButtonCell::getColorForButtonType() const {
    switch (gfButtonType_) {
    case GFButtonTypeBlue: return CalibratedColor::rgb(0.0f, 0.33f, 0.8f);
    case GFButtonTypeTeal: return CalibratedColor::rgb(0.18f, 0.59f, 0.71f);
    case GFButtonTypeGreen: return CalibratedColor::rgb(0.32f, 0.64f, 0.32f);
    case GFButtonTypeOrange: return CalibratedColor::rgb(0.97f, 0.58f, 0.02f);
    case GFButtonTypeRed: return CalibratedColor::rgb(0.74f, 0.21f, 0.18f);
    case GFButtonTypeDark: return CalibratedColor::rgb(0.13f, 0.13f, 0.13f);
    case GFButtonTypeLight:
    default: return CalibratedColor::rgb(0.85f, 0.85f, 0.85f);
    }
}

void GFButtonCell::drawBezelWithFrame(QPainter& painter, const QRectF& frame, bool highlighted) const {
    const CalibratedColor base = getColorForButtonType();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Fills the whole shape in the rim colour; the smaller shape painted over it leaves only the
    // edge showing.
    painter.fillPath(roundedRect(frame), base.darkenColorByValue(kShade).toQColor());
    painter.restore();
    // While pressed, the dark fill stays uncovered and gives the flat look.
    if (highlighted) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A frame of 80 by 24 at the origin leaves 78 by 22 at (1,1).
    const QRectF inner = frame.adjusted(kRimWidth, kRimWidth, -kRimWidth, -kRimWidth);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0.0, base.lightenColorByValue(kShade).toQColor());
    gradient.setColorAt(1.0, base.toQColor());
    painter.fillPath(roundedRect(inner), gradient);
    painter.restore();
}

QRect GFButtonCell::drawTitle(QPainter& painter, const QStyleOptionButton& option, const QWidget* view) const {
    painter.save();
    // Works on a copy, so the caller's option keeps its palette and rectangle.
    QStyleOptionButton titled(option);
    // The light type has a mean of 0.85, above the limit of 0.8, and gets black. Orange, the next
    // brightest at about 0.52, already gets white.
    const QColor color = getColorForButtonType().isLightColor() ? QColor(Qt::black) : QColor(Qt::white);
    // Setting both text roles in all three groups gives the style the same colour whichever of
    // them it reads, also when the button is disabled or its window inactive.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        titled.palette.setColor(group, QPalette::ButtonText, color);
        titled.palette.setColor(group, QPalette::WindowText, color);
    }
    QStyle* style = view ? view->style() : nullptr;
    // Without a view there is no style to draw with, so the option's rectangle is returned and no
    // title appears.
    QRect drawn = option.rect;
    if (style) {
        drawn = style->subElementRect(QStyle::SE_PushButtonContents, &titled, view);
        titled.rect = drawn;
        style->drawControl(QStyle::CE_PushButtonLabel, &titled, &painter, view);
    }
    painter.restore();
    return drawn;
}

}  // namespace corvat
