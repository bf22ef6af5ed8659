/*
 * Paints the list window's small images with QPainter the first time each name is asked for, then
 * serves them from two process-wide hashes. An icon request goes through icon() to pixmap() and on
 * to draw(), which picks the painting function by name. Later requests return implicitly shared
 * copies with an unchanged cache key, and nameOf() uses that key to get from an image back to its
 * name. The hashes have no lock and hold QPixmaps, so calls belong on the GUI thread once the
 * application object exists.
 */
#include "listwindow/ListImages.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace corvat {

namespace {

constexpr int kHintCount = 10;
const QString kTagHint = QStringLiteral("shortcut-tag");
const QString kMenu = QStringLiteral("Menu");
const QString kLanguage = QStringLiteral("list-language");
const QString kStar = QStringLiteral("list-star");
const QString kFork = QStringLiteral("list-fork");

// A rounded badge with its label, the size of a favicon (or of the tag button's image).
QPixmap badge(const QString& label, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    painter.fillPath(shape, QColor(230, 126, 34));
    QFont font;
    // Integer division: a 20 pixel badge gets a 13 pixel font, a 16 pixel one gets 10.
    font.setPixelSize(size * 2 / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, label);
    return pixmap;
}

// Three white bars.
QPixmap menuImage() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Each y is the lower row of a two pixel bar, so 5 fills rows 4 and 5.
    for (int y : {5, 10, 15}) painter.fillRect(QRect(3, y - 1, 14, 2), Qt::white);
    return pixmap;
}

// The repository facts' small grey icons: a language's brackets, a star, a fork.
QPixmap repoImage(const QString& name) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(189, 195, 199), 1.4));
    if (name == kLanguage) {
        painter.drawPolyline(QPolygonF({QPointF(4.5, 2), QPointF(1, 6), QPointF(4.5, 10)}));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 2), QPointF(11, 6), QPointF(7.5, 10)}));
    } else if (name == kStar) {
        QPolygonF star;
        // Ten corners 36 degrees apart alternate between the outer and inner radius. The -M_PI / 2
        // turns the first one upwards, since y grows downwards: point 0 lands at (6, 0.8).
        for (int point = 0; point < 10; ++point) {
            const double radius = point % 2 ? 2.4 : 5.6;
            const double angle = M_PI / 5 * point - M_PI / 2;
            star << QPointF(6 + radius * std::cos(angle), 6.4 + radius * std::sin(angle));
        }
        painter.setBrush(QColor(189, 195, 199));
        painter.drawPolygon(star);
    } else {
        painter.drawLine(QPointF(3, 3), QPointF(3, 10));
        painter.drawLine(QPointF(9, 3), QPointF(9, 5));
        painter.drawLine(QPointF(9, 5), QPointF(3, 8));
        painter.setBrush(QColor(189, 195, 199));
        for (const QPointF& end : {QPointF(3, 2), QPointF(9, 2), QPointF(3, 10.5)}) painter.drawEllipse(end, 1.3, 1.3);
    }
    return pixmap;
}

QPixmap draw(const QString& name) {
    if (name == kMenu) return menuImage();
    if (name == kLanguage || name == kStar || name == kFork) return repoImage(name);
    if (name == kTagHint) return badge(QStringLiteral("T"), 20);
    for (int number = 1; number <= kHintCount; ++number) {
        // The remainder makes the tenth hint read "0", the digit of its Ctrl-0 shortcut.
        if (name == ListImages::hintName(number)) return badge(QString::number(number % 10), 16);
    }
    return {};
}

// Entries are never removed or replaced, which keeps each name's cache key fixed for nameOf().
QHash<QString, QPixmap>& pixmaps() {
    static QHash<QString, QPixmap> made;
    return made;
}

QHash<QString, QIcon>& icons() {
    static QHash<QString, QIcon> made;
    return made;
}

}  // namespace

QString ListImages::hintName(int number) { return QStringLiteral("shortcut-%1").arg(number); }

QPixmap ListImages::pixmap(const QString& name) {
    auto found = pixmaps().find(name);
    if (found == pixmaps().end()) {
        const QPixmap made = draw(name);
        // An unknown name is not stored, so the hash holds drawn images only.
        if (made.isNull()) return {};
        found = pixmaps().insert(name, made);
    }
    return *found;
}

QIcon ListImages::icon(const QString& name) {
    auto found = icons().find(name);
    if (found == icons().end()) {
        const QPixmap image = pixmap(name);
        if (image.isNull()) return {};
        found = icons().insert(name, QIcon(image));
    }
    return *found;
}

QString ListImages::nameOf(const QPixmap& pixmap) {
    if (pixmap.isNull()) return {};
    // Finds only images already requested by name. A copy keeps the cache key, but a scaled or
    // repainted pixmap has another and gives an empty name.
    for (auto it = pixmaps().cbegin(); it != pixmaps().cend(); ++it) {
        if (it->cacheKey() == pixmap.cacheKey()) return it.key();
    }
    return {};
}

QString ListImages::nameOf(const QIcon& icon) {
    if (icon.isNull()) return {};
    // An icon's cache key is its own, not its pixmap's, so an icon that a caller builds from
    // pixmap() is not found here.
    for (auto it = icons().cbegin(); it != icons().cend(); ++it) {
        if (it->cacheKey() == icon.cacheKey()) return it.key();
    }
    return {};
}

}  // namespace corvat
