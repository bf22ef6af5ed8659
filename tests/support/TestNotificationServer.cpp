/*
 * Acts as the desktop's notification service on the session bus: start() claims the name, Notify()
 * stores each call in received, and the destructor gives the name back.
 */
#include "support/TestNotificationServer.h"

#include <QDBusConnection>
#include <QDBusError>

namespace corvat::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kConnectionName = QStringLiteral("notification-server");
}  // namespace

bool TestNotificationServer::start() {
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    // The object is registered before the name, so a client that finds the service also finds its
    // object. Claiming the name fails while another process holds it, and start() then returns
    // false.
    started_ = connection.isConnected() && connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               connection.registerService(kService);
    return started_;
}

TestNotificationServer::~TestNotificationServer() {
    QDBusConnection connection(kConnectionName);
    connection.unregisterObject(kPath);
    connection.unregisterService(kService);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

uint TestNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout) {
    received.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // The call is already recorded at this point. Once an error reply is sent, Qt does not send
    // the return value below.
    if (failing_) sendErrorReply(QDBusError::Failed, QStringLiteral("no room"));
    return uint(received.size());
}

}  // namespace corvat::test
