#pragma once

#include <QString>
#include <QUrl>

namespace corvat {

// Reporting, kept on this computer: the issue reporter writes a crash report file when the
// program dies of a fatal signal; the usage report sends nothing; the feedback form is the maker's
// feedback page, opened in the browser.
class ReportingLibrary final {
public:
    // Writes "crash-<pid>.txt" into the folder (made when missing, user-only) when the process
    // dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT, then lets the signal end the process.
    static bool installIssueReporter(const QString& folder);
    // The folder the program's reports go to: "Corvat/CrashReports" under the user's data folder.
    static QString defaultReportFolder();
    // Sends nothing: nothing of the user's leaves the computer.
    static void startUsageReport() {}
    static bool openFeedback(const QUrl& page);
};

}  // namespace corvat
