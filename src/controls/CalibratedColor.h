#pragma once

#include <QColor>

namespace corvat {

// A colour as drawing code computes with it: red, green and blue (or one grey) in double
// precision, never clamped, so shades that leave the range 0 to 1 keep their value until they are
// painted. Made from single-precision constants, it keeps exactly their value.
struct CalibratedColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    // 4 for a red, green, blue and alpha colour; 2 for a grey and alpha one.
    int componentCount = 4;

    static CalibratedColor rgb(double red, double green, double blue, double alpha = 1.0);
    static CalibratedColor grey(double white, double alpha = 1.0);

    // A new opaque RGB colour whose components are these, each taken in single precision, plus
    // (or minus) the value; the alpha is not carried over.
    CalibratedColor lightenColorByValue(float value) const;
    CalibratedColor darkenColorByValue(float value) const;

    // A grey is light above 0.8, any other colour when the mean of its red, green and blue is
    // above 0.8.
    bool isLightColor() const;

    // The colour as Qt paints it: each component clamped to 0 to 1 here, and only here.
    QColor toQColor() const;

    bool operator==(const CalibratedColor&) const = default;
};

}  // namespace corvat
