#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

namespace corvat {

// The geometry of the fold transition, as pure functions. A panel's picture is cut into 2·n strips,
// each hinged to the one before it; the strips of a show start folded up at their angles and open
// flat, those of a hide do the reverse.
//
// Unless a function says otherwise, positions here are measured as the panel's own layers measure
// them: from the bottom-left corner, y growing upwards. origamiFlipped is the one place where a
// frame is turned into Qt's top-left measure and back.

// Which side the panel comes in from.
enum OrigamiDirection : unsigned {
    OrigamiDirectionFromRight = 0,
    OrigamiDirectionFromLeft = 1,
    OrigamiDirectionFromBottom = 2,
    OrigamiDirectionFromTop = 3,
};

// Only the four values above are directions.
bool isOrigamiDirection(unsigned value);

// The perspective of the strips' container: the m34 entry, centred on the container.
inline constexpr double kOrigamiPerspective = -1.0 / 800.0;

// A frame measured from the bottom-left corner of a parent parentHeight high, in Qt's top-left
// measure; being its own inverse, it also takes a Qt frame to bottom-left measure.
QRectF origamiFlipped(const QRectF& frame, double parentHeight);

// The hinge of the first strip, in unit coordinates of the panel: (1, 0.5), (0, 0.5), (0.5, 0) or
// (0.5, 1).
QPointF origamiAnchor(OrigamiDirection direction);

// Whether the strips are cut along the width (from the right or left) or along the height.
bool origamiCutsAlongWidth(OrigamiDirection direction);

// How far a show moves the receiver: by the panel's width or height, away from the panel's side.
// A hide moves it by the opposite amount.
QPointF origamiShowOffset(OrigamiDirection direction, const QSizeF& panelSize);

// Where a show places the panel beside the receiver's frame (both in the same parent), keeping the
// panel's own size.
QRectF origamiPanelFrame(OrigamiDirection direction, const QRectF& receiverFrame, const QSizeF& panelSize);

struct OrigamiStrip {
    QRectF rect;   // in the panel's bounds
    int index;     // k: the strip's place counted from the picture's left or bottom edge
    double angle;  // the rotation, in radians, of its hinge when folded
};

// The 2·folds strips, the first one at the hinge side; none when folds <= 0.
QList<OrigamiStrip> origamiStrips(OrigamiDirection direction, const QSizeF& panelSize, int folds);

// One hinged strip: its joint (the hinge), the strip on it and the strip's shadow.
struct OrigamiJoint {
    QPointF anchor;
    QSizeF jointSize;  // the joint's bounds
    QPointF jointPosition;
    QSizeF stripSize;
    QPointF stripPosition;
    QRect pixelRect;     // the strip's part of the picture's bitmap, rows counted from the top
    bool rotatesAboutY;  // strips cut along the width turn about the y axis, the others about x
    double startAngle;
    double endAngle;
    QPointF shadowStart;   // the black end of the shadow, in unit coordinates of the strip
    QPointF shadowEnd;     // its clear end
    double shadowOpacity;  // the shadow's strength when the strip is fully folded
    double startShadowOpacity;
    double endShadowOpacity;
};

// Builds the joint of one strip of a picture imageSize large whose bitmap is pixelSize pixels.
// A picture without width has no pixel scale; its strips then take nothing of it.
OrigamiJoint origamiJoint(const OrigamiStrip& strip, const QSizeF& imageSize, const QSize& pixelSize,
                          const QPointF& anchor, double startAngle, double endAngle);

// The joints of a whole show (from the folded angles to flat) or hide (from flat to folded).
QList<OrigamiJoint> origamiJoints(OrigamiDirection direction, const QSizeF& imageSize, const QSize& pixelSize,
                                  int folds, bool show);

// A joint's rotation and its shadow's opacity at a fraction of the run (0 to 1).
double origamiJointAngle(const OrigamiJoint& joint, double progress);
double origamiShadowOpacityAt(const OrigamiJoint& joint, double progress);

// For each joint of a chain, the projective transform from its strip's own Qt coordinates
// (origin at the strip's top left, stripSize large) to the Qt coordinates of a container
// containerSize large, at a fraction of the run: every joint turns about the far edge of the
// strip before it, and the container's perspective is applied once to the whole chain.
QList<QTransform> origamiStripTransforms(const QList<OrigamiJoint>& joints, const QSizeF& containerSize,
                                         double progress);

}  // namespace corvat
