#include "controls/WindowShake.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace corvat {

namespace {

constexpr auto kAnimationName = "frameOrigin"_L1;

}  // namespace

QList<QPointF> shakeKeyframes(const QRectF& frame, int numbers, double vigour) {
    const QPointF origin = frame.topLeft();
    const double offset = vigour * frame.width();
    QList<QPointF> keyframes{origin};
    if (numbers <= 0) return keyframes;
    keyframes.reserve(2 * numbers + 2);
    for (int k = 0; k < numbers; ++k) {
        keyframes.append(QPointF(origin.x() - offset, origin.y()));
        keyframes.append(QPointF(origin.x() + offset, origin.y()));
    }
    keyframes.append(origin);
    return keyframes;
}

std::unique_ptr<QVariantAnimation> shakeAnimationWith(const QRectF& frame, int numbers, double duration,
                                                      double vigour) {
    auto animation = std::make_unique<QVariantAnimation>();
    const QList<QPointF> keyframes = shakeKeyframes(frame, numbers, vigour);
    if (keyframes.size() == 1) {
        animation->setStartValue(keyframes.front().toPoint());
        animation->setEndValue(keyframes.front().toPoint());
    } else {
        const qsizetype last = keyframes.size() - 1;
        for (qsizetype k = 0; k <= last; ++k)
            animation->setKeyValueAt(double(k) / double(last), keyframes[k].toPoint());
    }
    animation->setDuration(qMax(0, qRound(duration * 1000.0)));
    return animation;
}

std::unique_ptr<QVariantAnimation> defaultShakeAnimation(const QRectF& frame) {
    return shakeAnimationWith(frame, kDefaultShakeNumbers, kDefaultShakeDuration, kDefaultShakeVigour);
}

void shake(QWidget* window) {
    shakeWithNumbers(window, kDefaultShakeNumbers, kDefaultShakeDuration, kDefaultShakeVigour);
}

void shakeWithNumbers(QWidget* window, int numbers, double duration, double vigour) {
    if (!window) return;
    // A shake still running is stopped at its start, so the window never drifts by starting a new
    // shake from a displaced origin.
    if (auto* previous = window->findChild<QVariantAnimation*>(kAnimationName, Qt::FindDirectChildrenOnly)) {
        if (previous->state() != QAbstractAnimation::Stopped) {
            previous->stop();
            window->move(previous->startValue().toPoint());
        }
        delete previous;
    }
    QVariantAnimation* animation =
        shakeAnimationWith(QRectF(window->frameGeometry()), numbers, duration, vigour).release();
    animation->setObjectName(kAnimationName);
    animation->setParent(window);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window,
                     [window](const QVariant& value) { window->move(value.toPoint()); });
    animation->start();
}

}  // namespace corvat
