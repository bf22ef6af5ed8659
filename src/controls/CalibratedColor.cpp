/*
 * Makes colours, shades them by shifting all three channels equally and judges their lightness;
 * clamping waits until the conversion to QColor.
 */
#include "controls/CalibratedColor.h"

#include <algorithm>

namespace corvat {

namespace {

float clamped(double component) { return float(std::clamp(component, 0.0, 1.0)); }

}  // namespace

CalibratedColor CalibratedColor::rgb(double red, double green, double blue, double alpha) {
    return CalibratedColor{red, green, blue, alpha, 4};
}

CalibratedColor CalibratedColor::grey(double white, double alpha) {
    // The white fills all three channels, so shading and painting need no separate case for greys.
    return CalibratedColor{white, white, white, alpha, 2};
}

CalibratedColor CalibratedColor::lightenColorByValue(float value) const {
    // Going through rgb() turns even a grey into a four-component colour, which isLightColor then
    // judges by its mean.
    return rgb(float(red) + value, float(green) + value, float(blue) + value, 1.0);
}

CalibratedColor CalibratedColor::darkenColorByValue(float value) const {
    return rgb(float(red) - value, float(green) - value, float(blue) - value, 1.0);
}

bool CalibratedColor::isLightColor() const {
    if (componentCount == 2) return red > 0.8;
    return (red + green + blue) / 3.0 > 0.8;
}

QColor CalibratedColor::toQColor() const {
    return QColor::fromRgbF(clamped(red), clamped(green), clamped(blue), clamped(alpha));
}

}  // namespace corvat
