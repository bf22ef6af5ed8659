/*
 * Keeps the process-wide state the fuzz targets share: one application object and one store, both
 * made on first use and then handed out again. Set-up and clearing report through check, so a
 * store that fails to open or save ends the run.
 */
#include "FuzzStore.h"

#include "store/Entities.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvat::fuzz {

void startApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps referring to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "corvat-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the process
}

ObjectStore& sharedStore() {
    static QTemporaryDir* dir = nullptr;
    static ObjectStore* store = nullptr;
    if (store) return *store;
    startApplication();
    dir = new QTemporaryDir();
    store = new ObjectStore(corvatModel());
    const auto result = store->setUpStore(dir->filePath(QStringLiteral("Corvat.sqlite")));
    check(result.ok(), "the store opens");
    User::insert(*store)->setName(QStringLiteral("alice"));
    check(store->saveAndWait(), "the store saves");
    return *store;
}

void keepSmall(ObjectStore& store) {
    // The three counts are added: 400 bookmarks, 60 tags and 40 repositories make 500 and trigger
    // the clearing. The user record stays.
    if (store.count(kPostEntity) + store.count(kTagEntity) + store.count(kRepoEntity) < 500) return;
    store.deleteAllRecords(kPostEntity);
    store.deleteAllRecords(kTagEntity);
    store.deleteAllRecords(kRepoEntity);
    check(store.saveAndWait(), "the store saves");
}

QByteArray body(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property does not hold: %s\n", what);
    std::abort();
}

}  // namespace corvat::fuzz
