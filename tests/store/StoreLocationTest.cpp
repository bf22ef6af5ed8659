#include "store/StoreLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvat;

TEST(StoreLocation, DataFolderUnlessTheDocumentsFolderHoldsAStore) {
    QTemporaryDir home;
    const QString data = home.filePath("share");
    const QString documents = home.filePath("Documents");
    QDir().mkpath(documents);

    const QString path = StoreLocation::storeFilePath(data, documents);
    EXPECT_EQ(path, data + "/Corvat/Corvat.sqlite");
    // The folder is the user's alone.
    EXPECT_EQ(QFileInfo(data + "/Corvat").permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                           QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    QFile inDocuments(documents + "/Corvat.sqlite");
    ASSERT_TRUE(inDocuments.open(QIODevice::WriteOnly));
    inDocuments.close();
    EXPECT_EQ(StoreLocation::storeFilePath(data, documents), documents + "/Corvat.sqlite");
    // A folder of that name is not a store.
    QFile::remove(documents + "/Corvat.sqlite");
    QDir().mkpath(documents + "/Corvat.sqlite");
    EXPECT_EQ(StoreLocation::storeFilePath(data, documents), path);
}
