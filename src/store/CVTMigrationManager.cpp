/*
 * Moves old settings into the suite at start-up and stamps the suite with the running version. The
 * stamp steers both steps: a missing one, or one that reads as 0, starts the move, and one that
 * differs from the running version is rewritten. The move synchronizes the suite before it removes
 * the old keys.
 */
#include "store/CVTMigrationManager.h"

#include "store/CVTDefaults.h"

#include <algorithm>
#include <limits>

namespace corvat {

void CVTMigrationManager::migrate() { migrate(CVTDefaults::appVersion()); }

void CVTMigrationManager::migrate(const QString& bundleVersion) {
    const std::optional<QString> stamp = CVTDefaults::suite()->stringForKey(KCVTDefaultsAppVersion);
    // A missing stamp becomes empty text, which reads as 0; a stamp such as "1.2" reads as 1 and
    // skips the move.
    if (integerValue(stamp.value_or(QString())) == 0) migrateUserDefaultsToGroupContainer();
    if (!stamp || bundleVersion != *stamp) {
        CVTDefaults::suite()->setObject(KCVTDefaultsAppVersion, bundleVersion);
        CVTDefaults::suite()->synchronize();
    }
}

void CVTMigrationManager::migrateUserDefaultsToGroupContainer() {
    UserDefaults& standard = UserDefaults::standard();
    const auto suite = CVTDefaults::suite();

    if (const auto username = standard.stringForKey(CVTDefaultsUsername))
        suite->setObject(CVTDefaultsUsername, *username);
    for (const QString& key :
         {CVTDefaultsShowUrl, KCVTDefaultsHideDockIcon, KCVTDefaultsSetPostPrivate, KCVTDefaultsSetPostUnread}) {
        // Unlike the username and the update time, these are written even when the old key is
        // absent.
        suite->setBool(key, standard.boolForKey(key));
    }
    if (standard.contains(KCVTLastUpdateTime))
        suite->setObject(KCVTLastUpdateTime, standard.objectForKey(KCVTLastUpdateTime));
    suite->synchronize();

    for (const QString& key : {KCVTDefaultsHideDockIcon, CVTDefaultsUsername, KCVTLastUpdateTime, CVTDefaultsShowUrl,
                               KCVTDefaultsSetPostPrivate, KCVTDefaultsSetPostUnread}) {
        standard.removeObject(key);
    }
    standard.synchronize();
}

int CVTMigrationManager::integerValue(const QString& text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // One above the int maximum is the magnitude of the int minimum, so "-2147483648" comes
    // through exactly. Clamping at every digit keeps the product within qint64 however long the
    // text is: "99999999999" stops at 2147483648 and is returned as 2147483647.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = std::min(limit, value * 10 + (c.unicode() - '0'));
    }
    if (negative) return int(std::max(-value, qint64(std::numeric_limits<int>::min())));
    return int(std::min(value, qint64(std::numeric_limits<int>::max())));
}

}  // namespace corvat
