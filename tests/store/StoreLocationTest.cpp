/*
 * Checks which path StoreLocation::storeFilePath chooses for the store, inside a temporary home
 * folder. The steps build on each other: first no store in the documents folder, then a file
 * there, then a folder of the same name.
 */
#include "store/StoreLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

TEST(StoreLocation, DataFolderUnlessTheDocumentsFolderHoldsAStore) {
    QTemporaryDir home;
    const QString data = home.filePath(u"share"_s);
    const QString documents = home.filePath(u"Documents"_s);
    QDir().mkpath(documents);

    const QString path = StoreLocation::storeFilePath(data, documents);
    EXPECT_EQ(path, data + u"/Corvat/Corvat.sqlite"_s);
    // The folder is the user's alone.
    EXPECT_EQ(QFileInfo(data + u"/Corvat"_s).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // Opening for writing creates an empty file, and that is already enough for the documents
    // folder to be chosen.
    QFile inDocuments(documents + u"/Corvat.sqlite"_s);
    ASSERT_TRUE(inDocuments.open(QIODevice::WriteOnly));
    inDocuments.close();
    EXPECT_EQ(StoreLocation::storeFilePath(data, documents), documents + u"/Corvat.sqlite"_s);
    // A folder of that name is not a store.
    QFile::remove(documents + u"/Corvat.sqlite"_s);
    // The file had to go first, since a folder cannot be made under a name already taken.
    QDir().mkpath(documents + u"/Corvat.sqlite"_s);
    EXPECT_EQ(StoreLocation::storeFilePath(data, documents), path);
}
