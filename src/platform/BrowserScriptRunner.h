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
// loop. The script prints two lines, the page's URL and its title; any other output, a failure to
// start, a non-zero exit or running past the limit gives no answer.
class BrowserScriptRunner final {
public:
    using Finished = std::function<void(std::optional<BrowserRecord> record)>;

    static constexpr int kDefaultTimeLimitMs = 3000;
    static constexpr qsizetype kMaxOutputBytes = 64 * 1024;

    struct Options {
        QString scriptPath = defaultScriptPath();
        int timeLimitMs = kDefaultTimeLimitMs;
    };

    // The installed script ("../share/corvat/browser" from the program's folder), else the one in
    // the source tree the program was built from.
    static QString defaultScriptPath();

    // Must be called on the main thread; finished runs there once, never before run returns.
    static void run(Finished finished);
    static void run(const Options& options, Finished finished);

    // The record in the script's output, or nothing.
    static std::optional<BrowserRecord> parseOutput(const QByteArray& output);
};

}  // namespace corvat
