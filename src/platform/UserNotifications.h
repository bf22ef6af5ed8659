#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace corvat {

// Messages for the user shown by the desktop's notification server (freedesktop Notify on the
// session bus), under the title "Corvat". When no server takes one, the fallback shows it.
class UserNotifications final : public QObject {
    Q_OBJECT
public:
    using Fallback = std::function<void(const QString& title, const QString& text)>;

    static UserNotifications& instance();

    // Sends the plain text without waiting for the server's answer.
    void deliver(const QString& text);
    // Called, on the main thread, for a message no server took. By default nothing.
    void setFallback(Fallback fallback);

private:
    UserNotifications() = default;
    void fallBack(const QString& text);

    Fallback fallback_;
};

}  // namespace corvat
