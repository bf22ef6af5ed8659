/*
 * Shows a text through the desktop's notification service on the session bus, or hands it to the
 * fallback when that fails. deliver() doesn't wait for an answer: a missing bus and an error reply
 * both lead to fallBack() from the event loop, after deliver() has returned. The handler is looked
 * up only then, so one set in the meantime is used.
 */
#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace corvat {

namespace {

const QString kTitle = QStringLiteral("Corvat");

// Servers may read the body as markup.
QString escapedBody(const QString& text) {
    // A single pass over the source keeps the ampersand of an escape already written from being
    // escaped again. "R&D" grows from 3 characters to 7, so the reserved size is only a lower
    // bound.
    QString body;
    body.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') body += QLatin1String("&amp;");
        else if (c == u'<') body += QLatin1String("&lt;");
        else if (c == u'>') body += QLatin1String("&gt;");
        else body += c;
    }
    return body;
}

}  // namespace

UserNotifications& UserNotifications::instance() {
    static UserNotifications* notifications = new UserNotifications;
    return *notifications;
}

void UserNotifications::setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

void UserNotifications::deliver(const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Queued rather than called directly, so that the handler can't run inside the caller's
        // call to deliver().
        QMetaObject::invokeMethod(
            this, [this, text] { fallBack(text); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The order and C++ types of these arguments form the D-Bus signature susssasa{sv}i, so the
    // zero must stay unsigned and the last value a plain int. A replaces_id of 0 asks for a new
    // notification.
    call << kTitle             // app_name
         << 0u                 // replaces_id
         << QString()          // app_icon
         << kTitle             // summary
         << escapedBody(text)  // body
         << QStringList()      // actions
         << QVariantMap()      // hints
         << -1;                // expire_timeout: the server's choice
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, text](QDBusPendingCallWatcher* finished) {
        // The watcher's parent is the singleton, which is never deleted, so without this one
        // watcher would pile up per notification.
        finished->deleteLater();
        if (finished->isError()) fallBack(text);
    });
}

void UserNotifications::fallBack(const QString& text) {
    // With no handler set, the text is dropped.
    if (fallback_) fallback_(kTitle, text);
}

}  // namespace corvat
