/*
 * Scales a picture to exactly the given size, ignoring its proportions and keeping its device
 * pixel ratio.
 */
#include "controls/ImageResize.h"

namespace corvat {

QImage resize(const QImage& image, const QSize& size) {
    // An empty size gives a null image, whereas a null image with a real size gives a transparent
    // one.
    if (size.isEmpty()) return QImage();
    const qreal ratio = image.isNull() ? 1.0 : image.devicePixelRatio();
    // The size is in logical units: 16 by 16 at ratio 2 makes 32 by 32 pixels.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    QImage resized;
    if (image.isNull()) {
        resized = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with uninitialised pixels, so it must be filled.
        resized.fill(Qt::transparent);
    } else {
        // Smooth scaling averages the source pixels when shrinking, so thin lines keep their tone.
        resized = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    resized.setDevicePixelRatio(ratio);
    return resized;
}

QPixmap resize(const QPixmap& pixmap, const QSize& size) { return QPixmap::fromImage(resize(pixmap.toImage(), size)); }

}  // namespace corvat
