/*
 * Reads the JSON string resource once, on the first look-up, into a hash that every look-up
 * shares.
 */
#include "platform/StringTable.h"

#include "platform/Json.h"

#include <QFile>
#include <QHash>

namespace corvat {

namespace {

const QHash<QString, QString>& table() {
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> result;
        QFile file(QStringLiteral(":/strings/Localizable.json"));
        // A resource that can't be opened or parsed leaves the hash empty for the rest of the run,
        // and text() then gives back each key.
        if (!file.open(QIODevice::ReadOnly)) return result;
        const auto root = Json::parse(file.readAll());
        if (!root || !root->isObject()) return result;
        for (const auto& [key, value] : root->members()) {
            // A member that isn't a string is skipped, so its key counts as unknown.
            if (value.isString()) result.insert(QString::fromStdString(key), value.toQString());
        }
        return result;
    }();
    return texts;
}

}  // namespace

QString StringTable::text(const char* key) { return text(QString::fromUtf8(key)); }

QString StringTable::text(const QString& key) { return table().value(key, key); }

bool StringTable::contains(const QString& key) { return table().contains(key); }

QStringList StringTable::keys() { return table().keys(); }

}  // namespace corvat
