#include "controls/OrigamiOverlay.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

QImage picture(const QSize& size, const QColor& first, const QColor& second, bool splitAcross) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(first);
    QPainter painter(&image);
    if (splitAcross)
        painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), second);
    else painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), second);
    return image;
}

// Draws a panel's overlay at a fraction of a run and answers what it shows.
class OverlayRender {
public:
    OverlayRender(OrigamiDirection direction, const QImage& image, int folds, bool show, double progress)
        : joints(origamiJoints(direction, QSizeF(image.size()), image.size(), folds, show)) {
        panel.resize(image.size());
        overlay = new OrigamiOverlay(&panel, image, joints);
        overlay->setProgress(progress);
        drawn = overlay->grab().toImage();
        transforms = origamiStripTransforms(joints, QSizeF(image.size()), progress);
    }

    // The drawn pixel at a point of strip i given in fractions of its width and height.
    QColor stripPixel(int i, double u, double v) const {
        const QSizeF size = joints[i].stripSize;
        const QPoint place = transforms[i].map(QPointF(u * size.width(), v * size.height())).toPoint();
        return QColor(drawn.pixel(place));
    }

    QWidget panel;
    QList<OrigamiJoint> joints;
    OrigamiOverlay* overlay = nullptr;
    QImage drawn;
    QList<QTransform> transforms;
};

TEST(OrigamiOverlay, IsARaisedCoverTheMousePassesThrough) {
    QWidget panel;
    panel.resize(120, 80);
    OrigamiOverlay overlay(&panel, QImage(), {});
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 120, 80));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(OrigamiOverlay::containerColor(), QColor(51, 51, 51));
}

TEST(OrigamiOverlay, FoldedStripMidwayIsDarkerOnItsCreaseSide) {
    // One fold of a white panel from the left, a quarter open: strip 0 is shaded towards its
    // right edge, where it meets strip 1, and strip 1 towards its left.
    const OverlayRender render(OrigamiDirectionFromLeft, picture(QSize(200, 100), Qt::white, Qt::white, true), 1, true,
                               0.25);
    const QColor firstFar = render.stripPixel(0, 0.15, 0.5);
    const QColor firstCrease = render.stripPixel(0, 0.85, 0.5);
    const QColor secondCrease = render.stripPixel(1, 0.15, 0.5);
    const QColor secondFar = render.stripPixel(1, 0.85, 0.5);
    EXPECT_GT(firstFar.red(), firstCrease.red() + 6);
    EXPECT_GT(secondFar.red(), secondCrease.red() + 6);
    // Strip 1 is shaded more strongly (0.32 against 0.24) and all of it is under the shadow.
    EXPECT_LT(secondCrease.red(), firstCrease.red());
    EXPECT_LT(firstFar.red(), 250);
    EXPECT_EQ(firstFar.red(), firstFar.blue());
}

TEST(OrigamiOverlay, FilterBarStripsAreShadedAlongY) {
    const OverlayRender render(OrigamiDirectionFromTop, picture(QSize(300, 80), Qt::white, Qt::white, true), 1, true,
                               0.3);
    // The upper strip darkens towards its lower edge, the lower strip towards its upper edge.
    EXPECT_GT(render.stripPixel(0, 0.5, 0.15).red(), render.stripPixel(0, 0.5, 0.85).red() + 6);
    EXPECT_GT(render.stripPixel(1, 0.5, 0.85).red(), render.stripPixel(1, 0.5, 0.15).red() + 6);
}

TEST(OrigamiOverlay, WhereNoStripLiesTheContainerShows) {
    const OverlayRender render(OrigamiDirectionFromLeft, picture(QSize(200, 100), Qt::white, Qt::white, true), 1, true,
                               0.25);
    // A quarter open, the two strips reach only 2 · 100 · cos(3π/8) = 77 across.
    EXPECT_EQ(QColor(render.drawn.pixel(150, 50)), OrigamiOverlay::containerColor());
    EXPECT_EQ(QColor(render.drawn.pixel(199, 0)), OrigamiOverlay::containerColor());
}

TEST(OrigamiOverlay, OpenStripsShowThePictureWhereItWas) {
    // Left half red and right half blue, folded in from the right and fully open: no shadow left.
    const OverlayRender across(OrigamiDirectionFromRight, picture(QSize(120, 60), Qt::red, Qt::blue, true), 3, true,
                               1.0);
    EXPECT_EQ(QColor(across.drawn.pixel(10, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(across.drawn.pixel(50, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(across.drawn.pixel(70, 55)), QColor(Qt::blue));
    EXPECT_EQ(QColor(across.drawn.pixel(115, 30)), QColor(Qt::blue));
    // Upper half red and lower half blue, from the top: the rows keep their order.
    const OverlayRender down(OrigamiDirectionFromTop, picture(QSize(120, 60), Qt::red, Qt::blue, false), 1, true, 1.0);
    EXPECT_EQ(QColor(down.drawn.pixel(60, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(down.drawn.pixel(60, 25)), QColor(Qt::red));
    EXPECT_EQ(QColor(down.drawn.pixel(60, 35)), QColor(Qt::blue));
    EXPECT_EQ(QColor(down.drawn.pixel(60, 55)), QColor(Qt::blue));
}

TEST(OrigamiOverlay, WithoutJointsOnlyTheContainerIsDrawn) {
    const OverlayRender render(OrigamiDirectionFromLeft, picture(QSize(100, 50), Qt::white, Qt::white, true), 0, true,
                               0.5);
    for (const QPoint& p : {QPoint(0, 0), QPoint(50, 25), QPoint(99, 49)})
        EXPECT_EQ(QColor(render.drawn.pixel(p)), OrigamiOverlay::containerColor());
}

}  // namespace
