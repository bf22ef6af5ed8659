/*
 * Opens the settings suite and supplies the version text, falling back to "1" when the application
 * has none.
 */
#include "store/CVTDefaults.h"

#include <QCoreApplication>

namespace corvat {

std::unique_ptr<UserDefaults> CVTDefaults::suite() { return UserDefaults::suite(); }

QString CVTDefaults::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1") : version;
}

}  // namespace corvat
