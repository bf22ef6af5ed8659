/*
 * Turns an easing function into a table of evenly spaced samples and reads values back from it by
 * linear interpolation.
 */
#include "controls/ParametricKeyframes.h"

#include <algorithm>
#include <cmath>

namespace corvat {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kStep = 1.0 / 99.0;

}  // namespace

// Fast at first, then slowing: halfway in time it has covered about 0.71 of the way, where
// origamiEaseIn has covered about 0.29.
double origamiEaseOut(double t) { return std::sin(t * kHalfPi); }

double origamiEaseIn(double t) { return 1.0 - std::cos(t * kHalfPi); }

QList<double> parametricKeyframeValues(const std::function<double(double)>& function, double from, double to) {
    QList<double> values;
    values.reserve(kParametricKeyframeCount);
    double t = 0.0;
    for (int k = 0; k < kParametricKeyframeCount; ++k) {
        values.append(function(t) * (to - from) + from);
        t += kStep;
    }
    return values;
}

double parametricKeyframeValueAt(const QList<double>& values, double progress) {
    if (values.isEmpty()) return 0.0;
    const qsizetype last = values.size() - 1;
    // Written as a negation so that a NaN progress also yields the first value.
    if (last == 0 || !(progress > 0.0)) return values.front();
    if (progress >= 1.0) return values.back();
    const double place = progress * double(last);
    // The cap keeps before + 1 inside the list should the product round up to last. With 100
    // values, progress 0.5 gives place 49.5, halfway between values 49 and 50.
    const qsizetype before = std::min(qsizetype(place), last - 1);
    const double between = place - double(before);
    return values[before] + (values[before + 1] - values[before]) * between;
}

}  // namespace corvat
