#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace corvat {

// The list window's own images, drawn once and looked up by name: "shortcut-1" to "shortcut-10"
// (the Ctrl-digit hints on the rows), "shortcut-tag" (the Ctrl-T hint on the tag button) and
// "Menu" (the tag button), and the repository facts' "list-language", "list-star" and "list-fork".
// The same name always gives the same pixmap, so what a view shows can
// be named again.
class ListImages final {
public:
    static QString hintName(int number);  // "shortcut-<number>"
    // A null pixmap or icon for an unknown name.
    static QPixmap pixmap(const QString& name);
    static QIcon icon(const QString& name);
    // The name of one of these images; empty for any other image.
    static QString nameOf(const QPixmap& pixmap);
    static QString nameOf(const QIcon& icon);
};

}  // namespace corvat
