#pragma once

#include "controls/OrigamiGeometry.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace corvat {

// What a panel shows while it folds: a raised child over the whole panel that the mouse passes
// through, painting the dark grey container and, over it, the panel's picture in hinged strips at
// the run's current fraction. It covers the panel's own drawing and its children.
class OrigamiOverlay : public QWidget {
    Q_OBJECT
public:
    // picture: the panel as it looked when the run began; joints: its strips (none draws no strip).
    OrigamiOverlay(QWidget* panel, const QImage& picture, const QList<OrigamiJoint>& joints);

    double progress() const { return progress_; }
    void setProgress(double progress);

    // The container's colour: white 0.2.
    static QColor containerColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<OrigamiJoint> joints_;
    QList<QImage> pieces_;  // one per joint, cut from the picture
    double progress_ = 0.0;
};

}  // namespace corvat
