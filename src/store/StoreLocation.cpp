/*
 * Chooses the path of the store file: a file already in the documents folder wins, otherwise the
 * path lies in a folder under the data folder, made on demand. The file itself is not created
 * here.
 */
#include "store/StoreLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvat {

namespace {
const QString kFileName = QStringLiteral("Corvat.sqlite");
const QString kFolderName = QStringLiteral("Corvat");
}  // namespace

QString StoreLocation::storeFilePath() {
    return storeFilePath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString StoreLocation::storeFilePath(const QString& dataFolder, const QString& documentsFolder) {
    if (!documentsFolder.isEmpty()) {
        const QString inDocuments = QDir(documentsFolder).filePath(kFileName);
        if (QFileInfo(inDocuments).isFile()) return inDocuments;
    }
    const QString folder = QDir(dataFolder).filePath(kFolderName);
    // Permissions are set only when the folder was missing, so one that already exists keeps its
    // own.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(folder).filePath(kFileName);
}

}  // namespace corvat
