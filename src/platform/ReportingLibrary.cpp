#include "platform/ReportingLibrary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace corvat {

namespace {

// Made before any crash: a signal handler may not allocate or format.
char reportPath[4096];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void writeText(int fd, const char* text) {
    const ssize_t ignored = write(fd, text, std::strlen(text));
    (void)ignored;
}

void writeNumber(int fd, long value) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest && n < 22);
    if (negative) digits[n++] = '-';
    char text[24];
    for (int k = 0; k < n; ++k) text[k] = digits[n - 1 - k];
    text[n] = '\0';
    writeText(fd, text);
}

void onFatalSignal(int number) {
    const int fd = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "Corvat ended on signal ");
        writeNumber(fd, number);
        writeText(fd, " (");
        writeText(fd, strsignal(number));
        writeText(fd, ")\nprocess ");
        writeNumber(fd, long(getpid()));
        writeText(fd, "\n\nbacktrace:\n");
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
        close(fd);
    }
    // The default action ends the process as the signal would have.
    signal(number, SIG_DFL);
    raise(number);
}

}  // namespace

QString ReportingLibrary::defaultReportFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Corvat/CrashReports"));
}

bool ReportingLibrary::installIssueReporter(const QString& folder) {
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = QFile::encodeName(
        QDir(folder).filePath(QStringLiteral("crash-%1.txt").arg(QCoreApplication::applicationPid())));
    if (std::size_t(path.size()) >= sizeof(reportPath)) return false;
    std::memcpy(reportPath, path.constData(), std::size_t(path.size()) + 1);
    // backtrace() loads its unwinder on first use; do that now rather than inside a crash.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int number : kSignals) sigaction(number, &action, nullptr);
    return true;
}

bool ReportingLibrary::openFeedback(const QUrl& page) { return QDesktopServices::openUrl(page); }

}  // namespace corvat
