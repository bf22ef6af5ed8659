/*
 * Forks a child that installs the crash reporter and raises SIGABRT, then checks from the parent
 * how the child ended and what report it left.
 */
#include "platform/ReportingLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace Qt::StringLiterals;

using namespace corvat;

// A process that dies of a fatal signal leaves a report behind, and still dies of that signal.
TEST(ReportingLibrary, FatalSignalLeavesAReport) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"CrashReports"_s);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves by _exit so that it never runs on into the rest of the test program.
        // Code 3 means the reporter was not installed, 4 that the signal was survived; the raw
        // status printed below is then 768 or 1024.
        if (!ReportingLibrary::installIssueReporter(folder)) _exit(3);
        raise(SIGABRT);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    // The report's name carries the process id of the child, not of the parent.
    QFile report(QDir(folder).filePath(QStringLiteral("crash-%1.txt").arg(child)));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << report.fileName().toStdString();
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.startsWith(QByteArray("Corvat ended on signal " + QByteArray::number(SIGABRT))))
        << text.toStdString();
    // Neither the group nor others may read the report.
    EXPECT_EQ(report.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}
