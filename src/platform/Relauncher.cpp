#include "platform/Relauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace corvat {

namespace {
const QString kShell = QStringLiteral("/bin/sh");
}

QStringList Relauncher::shellArguments(const QString& programPath, int delaySeconds) {
    // The delay is our own number; "$0" and "$@" are the arguments after the command text. An
    // absolute path never starts with "-", so exec cannot read it as an option.
    const QString command = QStringLiteral("sleep %1; exec \"$0\" \"$@\"").arg(std::max(0, delaySeconds));
    return {QStringLiteral("-c"), command, QFileInfo(programPath).absoluteFilePath(), QStringLiteral("0")};
}

bool Relauncher::relaunch() { return relaunch(QCoreApplication::applicationFilePath()); }

bool Relauncher::relaunch(const QString& programPath, int delaySeconds) {
    if (programPath.isEmpty()) return false;
    return QProcess::startDetached(kShell, shellArguments(programPath, delaySeconds));
}

}  // namespace corvat
