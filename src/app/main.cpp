#include "shell/AppDelegate.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Corvat"));
    QApplication::setApplicationVersion(QStringLiteral(CORVAT_VERSION));
    corvat::AppDelegate delegate;
    if (const std::optional<int> exitCode = delegate.launch(QApplication::arguments())) return *exitCode;
    return QApplication::exec();
}
