#pragma once

#include <QColor>
#include <QList>
#include <QVariantAnimation>

namespace corvat {

// The colours the sign-in strip runs through while a sign-in is under way: green, orange, red,
// purple and back to green, 5 s a round, 20 rounds. The colours are paced: each step takes a
// share of the round in proportion to how far apart (in RGB) its two colours are. When the
// rounds are over, the animation keeps its last value.
class LoginColorCycle final : public QVariantAnimation {
    Q_OBJECT
public:
    static constexpr int kRoundMs = 5000;
    static constexpr int kRounds = 20;

    explicit LoginColorCycle(QObject* parent = nullptr);

    static QList<QColor> colors();
    // The point of the round (0 to 1) at which each colour is reached, first 0, last 1.
    static QList<double> pacedKeyTimes(const QList<QColor>& colors);
};

}  // namespace corvat
