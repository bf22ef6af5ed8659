#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace corvat {

// A new image of size (device-independent pixels) with the whole of image drawn into it, smoothly
// scaled. The image itself is left as it is.
QImage resize(const QImage& image, const QSize& size);
QPixmap resize(const QPixmap& pixmap, const QSize& size);

}  // namespace corvat
