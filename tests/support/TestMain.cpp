#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Store and platform logic never need a display: a core application is enough here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Each test program gets a home of its own, so programs run side by side never share settings
    // or store files.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qunsetenv(variable);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Corvat"_s);
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
