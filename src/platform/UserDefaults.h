#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace corvat {

// The user's settings: an INI file under the user's config folder ($XDG_CONFIG_HOME/Corvat/).
// Two stores exist: the standard defaults ("Corvat.ini", one process-wide object) and the
// settings suite ("CorvatGroup.ini"), of which a new object is made for each use. Objects on the
// same file share one store in the process: a value written through one is read at once through
// any other. Every write through an object emits valueChanged for its key.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    static UserDefaults& standard();
    static std::unique_ptr<UserDefaults> suite();
    // Objects on a file of the caller's choosing, for tests.
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);

    QVariant objectForKey(const QString& key) const;
    // Nothing when absent or not a text.
    std::optional<QString> stringForKey(const QString& key) const;
    // NO when absent or not a boolean.
    bool boolForKey(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void removeObject(const QString& key);
    // Writes the file now.
    void synchronize();

    QString filePath() const { return settings_.fileName(); }
    static QString folder();

signals:
    void valueChanged(const QString& key);

private:
    QSettings settings_;
};

}  // namespace corvat
