#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace corvat::test {

// A desktop notification server (org.freedesktop.Notifications) on a connection of its own to the
// session bus, recording what it is sent. Registered by start(), gone with the object.
class TestNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        uint replacesId = 99;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit TestNotificationServer(bool failing = false) : failing_(failing) {}
    ~TestNotificationServer() override;

    bool start();

    std::vector<Received> received;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);

private:
    bool failing_;
    bool started_ = false;
};

}  // namespace corvat::test
