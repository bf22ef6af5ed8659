#include "listwindow/ShortcutImages.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace corvat {

namespace {

constexpr int kHintCount = 10;
const QString kTagHint = QStringLiteral("shortcut-tag");
const QString kMenu = QStringLiteral("Menu");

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
    for (int y : {5, 10, 15}) painter.fillRect(QRect(3, y - 1, 14, 2), Qt::white);
    return pixmap;
}

QPixmap draw(const QString& name) {
    if (name == kMenu) return menuImage();
    if (name == kTagHint) return badge(QStringLiteral("T"), 20);
    for (int number = 1; number <= kHintCount; ++number) {
        if (name == ShortcutImages::hintName(number)) return badge(QString::number(number % 10), 16);
    }
    return {};
}

QHash<QString, QPixmap>& pixmaps() {
    static QHash<QString, QPixmap> made;
    return made;
}

QHash<QString, QIcon>& icons() {
    static QHash<QString, QIcon> made;
    return made;
}

}  // namespace

QString ShortcutImages::hintName(int number) {
    return QStringLiteral("shortcut-%1").arg(number);
}

QPixmap ShortcutImages::pixmap(const QString& name) {
    auto found = pixmaps().find(name);
    if (found == pixmaps().end()) {
        const QPixmap made = draw(name);
        if (made.isNull()) return {};
        found = pixmaps().insert(name, made);
    }
    return *found;
}

QIcon ShortcutImages::icon(const QString& name) {
    auto found = icons().find(name);
    if (found == icons().end()) {
        const QPixmap image = pixmap(name);
        if (image.isNull()) return {};
        found = icons().insert(name, QIcon(image));
    }
    return *found;
}

QString ShortcutImages::nameOf(const QPixmap& pixmap) {
    if (pixmap.isNull()) return {};
    for (auto it = pixmaps().cbegin(); it != pixmaps().cend(); ++it) {
        if (it->cacheKey() == pixmap.cacheKey()) return it.key();
    }
    return {};
}

QString ShortcutImages::nameOf(const QIcon& icon) {
    if (icon.isNull()) return {};
    for (auto it = icons().cbegin(); it != icons().cend(); ++it) {
        if (it->cacheKey() == icon.cacheKey()) return it.key();
    }
    return {};
}

}  // namespace corvat
