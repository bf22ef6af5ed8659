#pragma once

#include <QString>

namespace corvat {

// The program's own notifications, posted on the NotificationCenter.
inline const QString KCVTGetAllDataSuccessNotification = QStringLiteral("KCVTGetAllDataSuccessNotification");
inline const QString KCVTAddPostFinishedNotification = QStringLiteral("KCVTAddPostFinishedNotification");
inline const QString KCVTToggleDockIconNotification = QStringLiteral("KCVTToggleDockIconNotification");

}  // namespace corvat
