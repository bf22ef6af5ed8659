#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Store and platform logic never need a display: a core application is enough here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Corvat");
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
