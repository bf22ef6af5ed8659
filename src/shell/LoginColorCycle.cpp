/*
 * Builds a looping colour animation whose key times are computed from the colours, so that the
 * constructor only pairs each colour with its time.
 */
#include "shell/LoginColorCycle.h"

#include <cmath>

namespace corvat {

LoginColorCycle::LoginColorCycle(QObject* parent) : QVariantAnimation(parent) {
    const QList<QColor> values = colors();
    const QList<double> times = pacedKeyTimes(values);
    for (qsizetype k = 0; k < values.size(); ++k) setKeyValueAt(times[k], values[k]);
    setDuration(kRoundMs);
    setLoopCount(kRounds);
}

QList<QColor> LoginColorCycle::colors() {
    return {QColor(46, 204, 113), QColor(230, 126, 34), QColor(231, 76, 60), QColor(142, 68, 173),
            QColor(46, 204, 113)};
}

// Sums the RGB distances from colour to colour, then divides by the total. The colours of colors()
// lie about 214.9, 56.4, 144.1 and 177.0 apart, 592.3 in all, which gives 0, 0.36, 0.46, 0.70 and
// 1. One colour gives just 0, none an empty list.
QList<double> LoginColorCycle::pacedKeyTimes(const QList<QColor>& colors) {
    QList<double> times;
    if (colors.isEmpty()) return times;
    times.append(0.0);
    double total = 0;
    for (qsizetype k = 1; k < colors.size(); ++k) {
        const double r = colors[k].red() - colors[k - 1].red();
        const double g = colors[k].green() - colors[k - 1].green();
        const double b = colors[k].blue() - colors[k - 1].blue();
        total += std::sqrt(r * r + g * g + b * b);
        times.append(total);
    }
    for (qsizetype k = 1; k < times.size(); ++k) {
        // Colours all alike: evenly spaced.
        times[k] = total > 0 ? times[k] / total : double(k) / double(times.size() - 1);
    }
    if (times.size() > 1) times.back() = 1.0;
    return times;
}

}  // namespace corvat
