/*
 * Keeps settings in INI files through QSettings, with typed reads that turn down values of the
 * wrong type. Both writing methods change the store first and emit afterwards, so a slot that
 * reads the key sees the new state. The signal comes only from the object written through, even
 * when another object shares its file.
 */
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvat {

QString UserDefaults::folder() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(QStringLiteral("Corvat"));
    // Owner-only permissions are set just when the folder is made here; an existing folder keeps
    // its own.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

UserDefaults& UserDefaults::standard() {
    // The object is never deleted, so it stays usable during static destruction. Its destructor
    // never flushes either: pending writes reach the file through the event loop or synchronize().
    static UserDefaults* defaults = new UserDefaults(QDir(folder()).filePath(QStringLiteral("Corvat.ini")));
    return *defaults;
}

std::unique_ptr<UserDefaults> UserDefaults::suite() {
    return std::make_unique<UserDefaults>(QDir(folder()).filePath(QStringLiteral("CorvatGroup.ini")));
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), settings_(filePath, QSettings::IniFormat) {}

QVariant UserDefaults::objectForKey(const QString& key) const { return settings_.value(key); }

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = settings_.value(key);
    // The stored type decides. A number set in this run is still a number and gives nothing, but
    // once read back from the file it is a text and is returned.
    if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant value = settings_.value(key);
    // An absent key has neither type and falls through to false, as do texts such as "1" or
    // "TRUE".
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI format reads booleans back as the texts "true" and "false".
    if (value.typeId() == QMetaType::QString) return value.toString() == QLatin1String("true");
    return false;
}

bool UserDefaults::contains(const QString& key) const { return settings_.contains(key); }

QStringList UserDefaults::allKeys() const { return settings_.allKeys(); }

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    settings_.setValue(key, value);
    emit valueChanged(key);
}

void UserDefaults::removeObject(const QString& key) {
    settings_.remove(key);
    emit valueChanged(key);
}

// Also takes in changes that other processes made to the file.
void UserDefaults::synchronize() { settings_.sync(); }

}  // namespace corvat
