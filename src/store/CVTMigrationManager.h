#pragma once

#include <QString>

namespace corvat {

// Brings the settings of an earlier version up to date at start-up.
class CVTMigrationManager final {
public:
    // Moves the settings out of the standard defaults when the suite has no version stamp yet (or
    // one that reads as 0), then stamps the suite with the bundle version when it differs.
    static void migrate(const QString& bundleVersion);
    static void migrate();  // with the build's version
    // Settings used to live in the standard defaults: moves them into the suite and removes them
    // there. The hot keys stay in the standard defaults.
    static void migrateUserDefaultsToGroupContainer();

    // The value of the text's leading decimal digits after optional white space and an optional
    // sign; 0 when there are none. Saturates at the limits of int.
    static int integerValue(const QString& text);
};

}  // namespace corvat
