#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvat"));
    QApplication::setApplicationVersion(QStringLiteral(CORVAT_VERSION));
    return 0;
}
