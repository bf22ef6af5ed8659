#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace corvat {

// The process-wide hub of named notifications: no object, no user info.
class NotificationCenter final : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();

    void post(const QString& name);
    // Calls the handler for every later post of that name while the context object lives.
    QMetaObject::Connection observe(const QString& name, QObject* context, std::function<void()> handler);

signals:
    void posted(const QString& name);
};

}  // namespace corvat
