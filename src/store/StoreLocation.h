#pragma once

#include <QString>

namespace corvat {

// Where the store file lives: "Corvat.sqlite" in the user's documents folder when one is there,
// else "Corvat/Corvat.sqlite" under the user's data folder ($XDG_DATA_HOME, ~/.local/share),
// whose "Corvat" folder is made with mode 0700 when missing.
class StoreLocation final {
public:
    static QString storeFilePath();
    static QString storeFilePath(const QString& dataFolder, const QString& documentsFolder);
};

}  // namespace corvat
