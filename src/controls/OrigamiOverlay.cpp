/*
 * Paints a folding panel from a still picture. The constructor cuts the picture into one piece per
 * joint, and setProgress stores the fraction and asks for a repaint. Each paint then computes the
 * strip transforms anew, so joints_, pieces_ and the transforms must keep the same order and
 * length.
 */
#include "controls/OrigamiOverlay.h"

#include <QLinearGradient>
#include <QPainter>

namespace corvat {

namespace {

// The shadow's own colours: black to clear over a dark grey ground, which together run from black
// to that grey.
QColor shadowGroundColor() { return QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f); }

// A point in unit coordinates of a strip (y up) in the strip's own Qt coordinates.
QPointF stripPoint(const QPointF& unit, const QSizeF& size) {
    // Unit y grows upwards, so (0.5, 1) on a strip 100 by 50 becomes (50, 0), the middle of its
    // top edge.
    return QPointF(unit.x() * size.width(), (1.0 - unit.y()) * size.height());
}

}  // namespace

QColor OrigamiOverlay::containerColor() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f); }

OrigamiOverlay::OrigamiOverlay(QWidget* panel, const QImage& picture, const QList<OrigamiJoint>& joints)
    : QWidget(panel), joints_(joints) {
    setObjectName(QStringLiteral("origamiOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pieces_.reserve(joints_.size());
    for (const OrigamiJoint& joint : joints_) pieces_.append(picture.copy(joint.pixelRect));
    if (panel) setGeometry(panel->rect());
}

void OrigamiOverlay::setProgress(double progress) {
    progress_ = progress;
    update();
}

void OrigamiOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), containerColor());
    if (joints_.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<QTransform> transforms = origamiStripTransforms(joints_, QSizeF(size()), progress_);
    for (qsizetype i = 0; i < joints_.size(); ++i) {
        const OrigamiJoint& joint = joints_[i];
        const QRectF bounds(QPointF(0, 0), joint.stripSize);
        // This replaces the previous strip's transform instead of adding to it, because each
        // transform already holds the whole chain.
        painter.setTransform(transforms[i]);
        // The previous strip's shadow may have left the opacity lowered, which would make this
        // picture piece translucent.
        painter.setOpacity(1.0);
        // Drawing into bounds scales the piece to the strip's logical size, whatever its pixel
        // count.
        if (!pieces_[i].isNull()) painter.drawImage(bounds, pieces_[i]);
        const double shadow = origamiShadowOpacityAt(joint, progress_);
        // A flat strip's shadow has faded to zero, so the gradient is skipped.
        if (shadow <= 0.0) continue;
        QLinearGradient gradient(stripPoint(joint.shadowStart, joint.stripSize),
                                 stripPoint(joint.shadowEnd, joint.stripSize));
        gradient.setColorAt(0.0, Qt::black);
        gradient.setColorAt(1.0, shadowGroundColor());
        painter.setOpacity(shadow);
        painter.fillRect(bounds, gradient);
    }
}

}  // namespace corvat
