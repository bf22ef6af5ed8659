#pragma once

#include "platform/UserDefaults.h"

#include <QString>

#include <memory>

namespace corvat {

// Keys of the settings suite.
inline const QString KCVTDefaultsAppVersion = QStringLiteral("KCVTDefaultsAppVersion");          // text
inline const QString CVTDefaultsUsername = QStringLiteral("CVTDefaultsUsername");                // text
inline const QString CVTDefaultsShowUrl = QStringLiteral("CVTDefaultsShowUrl");                  // boolean
inline const QString KCVTDefaultsHideDockIcon = QStringLiteral("KCVTDefaultsHideDockIcon");      // boolean
inline const QString KCVTDefaultsSetPostPrivate = QStringLiteral("KCVTDefaultsSetPostPrivate");  // boolean
inline const QString KCVTDefaultsSetPostUnread = QStringLiteral("KCVTDefaultsSetPostUnread");    // boolean
inline const QString KCVTLastUpdateTime = QStringLiteral("KCVTLastUpdateTime");  // text, as the service sent it

// Keys of the standard defaults: the global hot keys, as portable key sequence text ("Ctrl+Alt+B").
inline const QString KCVTDefaultsOpenWindowShortcut = QStringLiteral("KCVTDefaultsOpenWindowShortcut");
inline const QString KCVTDefaultsAddPostShortcut = QStringLiteral("KCVTDefaultsAddPostShortcut");

// The program's settings. A writer calls synchronize() right after its writes.
class CVTDefaults final {
public:
    // A new object on the settings suite on each call.
    static std::unique_ptr<UserDefaults> suite();
    // The build's version text, as stamped under KCVTDefaultsAppVersion.
    static QString appVersion();
};

}  // namespace corvat
