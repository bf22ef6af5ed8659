#pragma once

#include <QList>

#include <functional>

namespace corvat {

// Keyframes that follow an easing function: a value moved from `from` to `to` through a fixed
// number of samples of the function, evenly spaced in time and joined by straight lines.

inline constexpr int kParametricKeyframeCount = 100;

// The easings of the fold's slide: out for a show, in for a hide.
double origamiEaseOut(double t);
double origamiEaseIn(double t);

// The samples, in order: value k is function(t)·(to − from) + from, with t starting at 0 and
// growing by 1/99 after each sample.
QList<double> parametricKeyframeValues(const std::function<double(double)>& function, double from, double to);

// The value at a fraction of the run (0 to 1), between the two neighbouring samples.
double parametricKeyframeValueAt(const QList<double>& values, double progress);

}  // namespace corvat
