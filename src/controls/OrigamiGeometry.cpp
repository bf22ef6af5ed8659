/*
 * Works out the fold transition as pure functions that keep no state between calls. A direction
 * gives the hinge side, and from it origamiStrips cuts the panel and origamiJoints turns each
 * strip into a joint with its bitmap part, angles and shadow. origamiStripTransforms then
 * multiplies those joints into one running matrix, so the list must stay in hinge order: each
 * joint is placed in the coordinates of the joint before it. Progress only interpolates between
 * the start and end values stored in a joint, so a run needs its joints built just once.
 */
#include "controls/OrigamiGeometry.h"

#include <QMatrix4x4>

#include <cmath>

namespace corvat {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kOddShadow = 0.32;
constexpr double kEvenShadow = 0.24;

// A rectangle grown to whole pixels: its origin rounded down, its far edges up.
QRect integralRect(const QRectF& rect) {
    // Rounding outwards keeps partly covered pixels: a span from 33.3 to 66.6 becomes 33 to 67, so
    // neighbouring strips may share a pixel column but leave no gap.
    const int left = int(std::floor(rect.left()));
    const int top = int(std::floor(rect.top()));
    const int right = int(std::ceil(rect.right()));
    const int bottom = int(std::ceil(rect.bottom()));
    return QRect(left, top, right - left, bottom - top);
}

QMatrix4x4 translation(double x, double y) {
    QMatrix4x4 m;
    m.translate(float(x), float(y));
    return m;
}

// A right-handed rotation about the y axis (x turns towards −z for positive angles) or the x axis.
QMatrix4x4 rotation(double angle, bool aboutY) {
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    if (aboutY) return QMatrix4x4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
    return QMatrix4x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

// Turns y upside down within a height: bottom-left measure to top-left measure and back.
QMatrix4x4 flipWithin(double height) { return QMatrix4x4(1, 0, 0, 0, 0, -1, 0, float(height), 0, 0, 1, 0, 0, 0, 0, 1); }

// The plane z = 0 as the matrix projects it, the z row and column dropped.
QTransform projected(const QMatrix4x4& m) {
    // QTransform multiplies row vectors while QMatrix4x4 multiplies column vectors, so the entries
    // go in transposed. The matrix's bottom row lands in the third column, where QTransform keeps
    // its perspective terms.
    return QTransform(m(0, 0), m(1, 0), m(3, 0), m(0, 1), m(1, 1), m(3, 1), m(0, 3), m(1, 3), m(3, 3));
}

}  // namespace

// One comparison is enough because the directions run from 0 without gaps; a negative number
// converted to unsigned becomes huge and is refused too.
bool isOrigamiDirection(unsigned value) { return value <= OrigamiDirectionFromTop; }

// In a parent 600 high, a frame at y 100 and 50 high goes to 600 - 100 - 50 = 450, and a second
// call brings it back to 100.
QRectF origamiFlipped(const QRectF& frame, double parentHeight) {
    return QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

QPointF origamiAnchor(OrigamiDirection direction) {
    switch (direction) {
    case OrigamiDirectionFromRight: return {1.0, 0.5};
    case OrigamiDirectionFromLeft: return {0.0, 0.5};
    case OrigamiDirectionFromBottom: return {0.5, 0.0};
    case OrigamiDirectionFromTop: return {0.5, 1.0};
    }
    return {0.0, 0.5};
}

bool origamiCutsAlongWidth(OrigamiDirection direction) {
    return direction == OrigamiDirectionFromRight || direction == OrigamiDirectionFromLeft;
}

// With y growing upwards, a panel from the bottom pushes the receiver up by a positive height and
// one from the top pushes it down.
QPointF origamiShowOffset(OrigamiDirection direction, const QSizeF& panelSize) {
    switch (direction) {
    case OrigamiDirectionFromRight: return {-panelSize.width(), 0.0};
    case OrigamiDirectionFromLeft: return {panelSize.width(), 0.0};
    case OrigamiDirectionFromBottom: return {0.0, panelSize.height()};
    case OrigamiDirectionFromTop: return {0.0, -panelSize.height()};
    }
    return {};
}

QRectF origamiPanelFrame(OrigamiDirection direction, const QRectF& receiverFrame, const QSizeF& panelSize) {
    // In bottom-left measure the smallest y is the lower edge, so topLeft() is the receiver's
    // bottom-left corner here. That already suits panels from the left and the bottom. The other
    // two shift to the far edge: a panel 200 wide from the right of a receiver 800 wide starts at
    // 600, exactly the space the receiver clears when it moves by -200.
    QPointF origin = receiverFrame.topLeft();
    if (direction == OrigamiDirectionFromRight) origin.rx() += receiverFrame.width() - panelSize.width();
    if (direction == OrigamiDirectionFromTop) origin.ry() += receiverFrame.height() - panelSize.height();
    return QRectF(origin, panelSize);
}

QList<OrigamiStrip> origamiStrips(OrigamiDirection direction, const QSizeF& panelSize, int folds) {
    QList<OrigamiStrip> strips;
    // This guard also keeps the division by count below away from zero.
    if (folds <= 0 || !isOrigamiDirection(direction)) return strips;
    const double width = panelSize.width();
    const double height = panelSize.height();
    const int count = 2 * folds;
    // The strip's size along the cut: a panel 300 wide with 2 folds gives 4 strips of 75.
    const double s = (origamiCutsAlongWidth(direction) ? width : height) / double(count);
    // The first strip turns towards the inside of the fold, every later one back against its
    // neighbour; the sign of the first follows the side the panel comes from.
    const double first =
        (direction == OrigamiDirectionFromLeft || direction == OrigamiDirectionFromTop) ? kPi / 2 : -kPi / 2;
    // Later strips turn by a half circle because their angle is relative to the strip before. From
    // the left the angles are 90, -180, 180, -180 degrees, which add up to 90, -90, 90, -90, so
    // each folded strip stands edge-on.
    const double odd = first > 0 ? -kPi : kPi;
    strips.reserve(count);
    for (int i = 0; i < count; ++i) {
        OrigamiStrip strip;
        switch (direction) {
        case OrigamiDirectionFromRight: strip.rect = QRectF(width - (i + 1) * s, 0, s, height); break;
        case OrigamiDirectionFromLeft: strip.rect = QRectF(i * s, 0, s, height); break;
        case OrigamiDirectionFromBottom: strip.rect = QRectF(0, i * s, width, s); break;
        case OrigamiDirectionFromTop: strip.rect = QRectF(0, height - (i + 1) * s, width, s); break;
        }
        // Counted from the picture's left or bottom edge by whole strips, never by dividing the
        // strip's place by its size, which lands just under a whole number for some fold counts.
        const bool fromOrigin = direction == OrigamiDirectionFromLeft || direction == OrigamiDirectionFromBottom;
        // With 4 strips, a panel from the left numbers them 0, 1, 2, 3 in hinge order and one from
        // the right 3, 2, 1, 0. The shadow's direction and strength depend on whether this number
        // is odd.
        strip.index = fromOrigin ? i : count - 1 - i;
        strip.angle = i == 0 ? first : (i % 2 == 1 ? odd : -odd);
        strips.append(strip);
    }
    return strips;
}

OrigamiJoint origamiJoint(const OrigamiStrip& strip, const QSizeF& imageSize, const QSize& pixelSize,
                          const QPointF& anchor, double startAngle, double endAngle) {
    const double x = strip.rect.x();
    const double y = strip.rect.y();
    const double w = strip.rect.width();
    const double h = strip.rect.height();
    const double ax = anchor.x();
    const double ay = anchor.y();
    // The exact comparisons with 0.5 and 0.0 hold because origamiAnchor returns these very
    // constants; an anchor computed with rounding could pick the wrong branch.
    const bool alongWidth = ay == 0.5;

    OrigamiJoint joint;
    joint.anchor = anchor;
    if (alongWidth && ax == 0.0) {
        // A joint's bounds cover its own strip and the strips still to come. Its position is given
        // in the previous joint's bounds, so from the left every joint but the first sits at w,
        // the far edge of the strip before it.
        joint.jointSize = QSizeF(imageSize.width() - x, h);
        joint.jointPosition = x == 0.0 ? QPointF(0, h / 2) : QPointF(w, h / 2);
    } else if (alongWidth) {
        joint.jointSize = QSizeF(x + w, h);
        // From the right the bounds shrink towards the left edge: with strips of 75 in 300, the
        // first joint sits at 300 and the second at 225, the left edge of the first strip.
        joint.jointPosition = QPointF(x + w, h / 2);
    } else if (ay == 0.0) {
        joint.jointSize = QSizeF(w, imageSize.height() - y);
        joint.jointPosition = y == 0.0 ? QPointF(w / 2, 0) : QPointF(w / 2, h);
    } else {
        joint.jointSize = QSizeF(w, y + h);
        joint.jointPosition = QPointF(w / 2, y + h);
    }
    joint.stripSize = QSizeF(w, h);
    joint.stripPosition =
        alongWidth ? QPointF(joint.jointSize.width() * ax, h / 2) : QPointF(w / 2, joint.jointSize.height() * ay);

    // The strip's part of the bitmap; a picture without width has no scale and gives nothing.
    if (imageSize.width() > 0 && !pixelSize.isEmpty()) {
        // One scale, taken from the widths, serves both axes, so the bitmap is expected to have
        // the picture's proportions.
        const double scale = double(pixelSize.width()) / imageSize.width();
        // Bitmap rows count from the top, so strips cut along the height are flipped: in a picture
        // 200 high at scale 2, the strip at y 0 with height 50 starts at row 300.
        const QRectF cut = alongWidth ? QRectF(scale * x, 0, scale * w, scale * h)
                                      : QRectF(0, scale * (imageSize.height() - h - y), pixelSize.width(), scale * h);
        // The intersection trims what the outward rounding may add beyond the bitmap's edge.
        joint.pixelRect = integralRect(cut).intersected(QRect(QPoint(0, 0), pixelSize));
    }

    joint.rotatesAboutY = alongWidth;
    joint.startAngle = startAngle;
    joint.endAngle = endAngle;

    const bool odd = strip.index % 2 != 0;
    const QPointF low = alongWidth ? QPointF(0, 0.5) : QPointF(0.5, 0);
    const QPointF high = alongWidth ? QPointF(1, 0.5) : QPointF(0.5, 1);
    // Strips 0 and 1 have their black ends on the edge they share, as do 2 and 3, while the clear
    // ends meet between 1 and 2. The shading therefore follows the creases.
    joint.shadowStart = odd ? low : high;
    joint.shadowEnd = odd ? high : low;
    if (odd) joint.shadowOpacity = ax == 0.0 ? kOddShadow : kEvenShadow;
    else joint.shadowOpacity = ax == 0.0 ? kEvenShadow : kOddShadow;
    // Folded angles are never zero, so a nonzero start marks a show, whose shadow fades out as it
    // opens; a hide's shadow grows from nothing.
    const bool show = startAngle != 0.0;
    joint.startShadowOpacity = show ? joint.shadowOpacity : 0.0;
    joint.endShadowOpacity = show ? 0.0 : joint.shadowOpacity;
    return joint;
}

QList<OrigamiJoint> origamiJoints(OrigamiDirection direction, const QSizeF& imageSize, const QSize& pixelSize,
                                  int folds, bool show) {
    QList<OrigamiJoint> joints;
    // Without a picture to cut there is nothing to fold.
    if (imageSize.isEmpty() || pixelSize.isEmpty()) return joints;
    const QPointF anchor = origamiAnchor(direction);
    for (const OrigamiStrip& strip : origamiStrips(direction, imageSize, folds)) {
        joints.append(
            origamiJoint(strip, imageSize, pixelSize, anchor, show ? strip.angle : 0.0, show ? 0.0 : strip.angle));
    }
    return joints;
}

// Linear and not clamped: progress outside 0 to 1 turns the joint past its end angles.
double origamiJointAngle(const OrigamiJoint& joint, double progress) {
    return joint.startAngle + (joint.endAngle - joint.startAngle) * progress;
}

double origamiShadowOpacityAt(const OrigamiJoint& joint, double progress) {
    return joint.startShadowOpacity + (joint.endShadowOpacity - joint.startShadowOpacity) * progress;
}

QList<QTransform> origamiStripTransforms(const QList<OrigamiJoint>& joints, const QSizeF& containerSize,
                                         double progress) {
    QList<QTransform> transforms;
    transforms.reserve(joints.size());
    // The container's perspective, about its centre; then each joint in the one before it.
    QMatrix4x4 perspective;
    // This entry makes the divisor 1 - z/800: a point at z = 400 is drawn twice as large, one at z
    // = -800 half as large. The translations around it on the next lines put the vanishing point
    // at the container's centre.
    perspective(3, 2) = float(kOrigamiPerspective);
    const double cx = containerSize.width() / 2;
    const double cy = containerSize.height() / 2;
    QMatrix4x4 chain = flipWithin(containerSize.height()) * translation(cx, cy) * perspective * translation(-cx, -cy);
    for (const OrigamiJoint& joint : joints) {
        const QPointF a = joint.anchor;
        // Read from the right: the anchor moves to the origin, the joint turns there, and the
        // result moves to the hinge's place in the previous joint. Since chain keeps the product,
        // each later strip inherits all earlier turns.
        chain = chain * translation(joint.jointPosition.x(), joint.jointPosition.y()) *
                rotation(origamiJointAngle(joint, progress), joint.rotatesAboutY) *
                translation(-a.x() * joint.jointSize.width(), -a.y() * joint.jointSize.height());
        // The strip's own offset stays out of chain; otherwise it would shift every following
        // joint as well.
        const QMatrix4x4 strip = translation(joint.stripPosition.x() - a.x() * joint.stripSize.width(),
                                             joint.stripPosition.y() - a.y() * joint.stripSize.height());
        // The rightmost flip takes the strip's top-left coordinates to bottom-left measure,
        // matching the container's flip at the start of chain.
        transforms.append(projected(chain * strip * flipWithin(joint.stripSize.height())));
    }
    return transforms;
}

}  // namespace corvat
