#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvat {

// The page in front in the user's browser, as the browser script reports it.
struct BrowserRecord {
    QString aUrl;
    QString aTitle;
};

// Runs the browser script: directly (no shell), with a time limit, without blocking the event
// loop. The script prints the page's URL on one line and, on a second, its title (which may be
// left out); any other output, no script, a failure to start, a non-zero exit or running past the
// limit gives no answer.
class BrowserScriptRunner final {
public:
    using Finished = std::function<void(std::optional<BrowserRecord> record)>;

    static constexpr int kDefaultTimeLimitMs = 3000;
    static constexpr qsizetype kMaxOutputBytes = 64 * 1024;

    struct Options {
        QString scriptPath = defaultScriptPath();
        int timeLimitMs = kDefaultTimeLimitMs;
    };

    // The installed script: "../share/corvat/browser" from the program's folder, else
    // "share/corvat/browser" under the prefix the program was built to be installed to, else
    // "browser" beside the program (as in its build folder). Empty when none of them is an
    // executable file: then nothing is run.
    static QString defaultScriptPath();
    static QString installedScriptPath(const QString& programFolder, const QString& installPrefix);

    // Must be called on the main thread; finished runs there once, never before run returns.
    static void run(Finished finished);
    static void run(const Options& options, Finished finished);

    // The record in the script's output, or nothing.
    static std::optional<BrowserRecord> parseOutput(const QByteArray& output);
};

}  // namespace corvat
