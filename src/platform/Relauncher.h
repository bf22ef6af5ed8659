#pragma once

#include <QString>
#include <QStringList>

namespace corvat {

// Starts the program anew after this copy has gone: a detached shell waits, then replaces itself
// with the program, given the one argument "0". The program's path reaches the shell as an
// argument, never as part of the command text.
class Relauncher final {
public:
    static constexpr int kDefaultDelaySeconds = 3;

    // Relaunches this program. True when the waiting shell was started.
    static bool relaunch();
    static bool relaunch(const QString& programPath, int delaySeconds = kDefaultDelaySeconds);

    // The shell's arguments: "-c", the fixed command, the absolute program path, "0".
    static QStringList shellArguments(const QString& programPath, int delaySeconds);
};

}  // namespace corvat
