/*
 * Empties the standard defaults first and then the suite, key by key, with a synchronize after
 * each loop to close that store's removals.
 */
#include "support/store/SettingsTestUtil.h"

#include "store/CVTDefaults.h"

#include "platform/UserDefaults.h"

namespace corvat::test {

void clearSettings() {
    UserDefaults& standard = UserDefaults::standard();
    for (const QString& key : standard.allKeys()) standard.removeObject(key);
    standard.synchronize();
    const auto suite = CVTDefaults::suite();
    for (const QString& key : suite->allKeys()) suite->removeObject(key);
    suite->synchronize();
}

}  // namespace corvat::test
