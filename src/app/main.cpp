/*
 * Sets up Qt's application object, wires the window factory and the hot keys into the delegate's
 * options, and lets the delegate choose between an immediate exit code and the event loop.
 */
#include "ProgramWindowFactory.h"

#include "shell/AppDelegate.h"

#include "platform/GlobalShortcut.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Otherwise Qt would leave exec() as soon as the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Corvat"));
    QApplication::setApplicationVersion(QStringLiteral(CORVAT_VERSION));
    corvat::AppDelegate::Options options;
    corvat::GlobalShortcut* shortcuts =
        corvat::GlobalShortcut::isSupported() ? &corvat::GlobalShortcut::instance() : nullptr;
    options.globalShortcuts = shortcuts;
    options.presentLayer.windows = std::make_shared<corvat::ProgramWindowFactory>(shortcuts);
    corvat::AppDelegate delegate(std::move(options));
    // An exit code here ends the program without entering the event loop.
    if (const std::optional<int> exitCode = delegate.launch(QApplication::arguments())) return *exitCode;
    return QApplication::exec();
}
