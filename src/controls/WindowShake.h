#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QVariantAnimation>

#include <memory>

class QWidget;

namespace corvat {

// The side-to-side shake that tells the user a sign-in failed. The window's origin (its frame's
// left edge and top) moves left and right by vigour times the frame's width, numbers times, and
// comes back to where it started. The animation is kept on the window as a child named
// "frameOrigin"; a new shake replaces it.

inline constexpr int kDefaultShakeNumbers = 3;
inline constexpr double kDefaultShakeDuration = 0.5;
inline constexpr double kDefaultShakeVigour = 0.05;

// The origins the shake passes through, in order, first and last the frame's own origin; the
// frame's origin alone when numbers <= 0.
QList<QPointF> shakeKeyframes(const QRectF& frame, int numbers, double vigour);

// An animation of QPoint origins through shakeKeyframes, evenly spaced in time, lasting duration
// seconds. It has no target: the caller moves the window on valueChanged.
std::unique_ptr<QVariantAnimation> shakeAnimationWith(const QRectF& frame, int numbers, double duration, double vigour);
std::unique_ptr<QVariantAnimation> defaultShakeAnimation(const QRectF& frame);

void shake(QWidget* window);
void shakeWithNumbers(QWidget* window, int numbers, double duration, double vigour);

}  // namespace corvat
