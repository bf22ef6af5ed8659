#pragma once

#include <QString>

namespace corvat {

// A message for the user, under the title "Corvat".
class CVTNotification final {
public:
    static void deliverNotificationWithContent(const QString& text);
};

}  // namespace corvat
