/*
 * Passes a message's text on to the shared notification sender, unchanged.
 */
#include "shell/CVTNotification.h"

#include "platform/UserNotifications.h"

namespace corvat {

void CVTNotification::deliverNotificationWithContent(const QString& text) {
    UserNotifications::instance().deliver(text);
}

}  // namespace corvat
