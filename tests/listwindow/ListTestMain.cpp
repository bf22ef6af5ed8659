#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The list window tests make widgets: they need a widget application (offscreen without a display).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A home of its own, so runs side by side never share settings, caches or store files.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qunsetenv(variable);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvat");
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
