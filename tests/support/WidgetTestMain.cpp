#ifdef CORVAT_TEST_GUI_ONLY
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The main of suites whose tests make widgets (windows, tray icon, menus, clipboard): a full
// application; built with CORVAT_TEST_GUI_ONLY, a GUI application for suites that need a display
// but no widgets. Without a display (outside scripts/session) the tests draw offscreen.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A home of this program's own, so test programs run side by side never share settings or
    // store files.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) qunsetenv(variable);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(u"Corvat"_s);
    TestApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
