#pragma once

#include <QString>

namespace corvat {

// The program's localised texts: key/text pairs of the string table resource, looked up by key.
// An unknown key gives the key itself.
class StringTable final {
public:
    static QString text(const char* key);
    static QString text(const QString& key);
    static bool contains(const QString& key);
    static QStringList keys();
};

}  // namespace corvat
