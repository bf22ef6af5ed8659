#include "platform/BrowserScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace corvat {

namespace {

std::optional<QString> decodedUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QByteArray withoutCarriageReturn(QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// One run of the script; deletes itself once the answer is given.
class ScriptRun : public QObject {
public:
    explicit ScriptRun(BrowserScriptRunner::Finished finished) : finished_(std::move(finished)) {}

    void start(const BrowserScriptRunner::Options& options) {
        if (options.scriptPath.isEmpty()) {  // no script installed: nothing to ask
            answer(std::nullopt);
            return;
        }
        process_.setProgram(options.scriptPath);
        process_.setArguments({});
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QProcess::nullDevice());
        // In a process group of its own, so the time limit ends whatever the script started too.
        process_.setChildProcessModifier([] { setpgid(0, 0); });
        connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
            output_ += process_.readAllStandardOutput();
            if (output_.size() > BrowserScriptRunner::kMaxOutputBytes) stop();
        });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) answer(std::nullopt);
        });
        connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            output_ += process_.readAllStandardOutput();
            const bool clean = status == QProcess::NormalExit && exitCode == 0 &&
                               output_.size() <= BrowserScriptRunner::kMaxOutputBytes;
            answer(clean ? BrowserScriptRunner::parseOutput(output_) : std::nullopt);
        });
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { stop(); });
        timer_.start(options.timeLimitMs);
        process_.start(QIODevice::ReadOnly);
    }

private:
    void stop() {
        const qint64 pid = process_.processId();
        if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
        answer(std::nullopt);
    }

    void answer(std::optional<BrowserRecord> record) {
        if (answered_) return;
        answered_ = true;
        timer_.stop();
        // The callback may start another run; this one goes away after it.
        QMetaObject::invokeMethod(
            this,
            [this, record = std::move(record)] {
                finished_(record);
                process_.disconnect(this);
                if (process_.state() != QProcess::NotRunning) {
                    process_.kill();
                    process_.waitForFinished(1000);
                }
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    BrowserScriptRunner::Finished finished_;
    QProcess process_;
    QTimer timer_;
    QByteArray output_;
    bool answered_ = false;
};

}  // namespace

QString BrowserScriptRunner::defaultScriptPath() {
    return installedScriptPath(QCoreApplication::applicationDirPath(), QStringLiteral(CORVAT_INSTALL_PREFIX));
}

QString BrowserScriptRunner::installedScriptPath(const QString& programFolder, const QString& installPrefix) {
    // The installed places come first, so that a program in a shared folder such as /usr/bin
    // never runs an unrelated "browser" that happens to sit beside it.
    QStringList candidates;
    const QDir folder(programFolder);
    if (!programFolder.isEmpty()) candidates << folder.filePath(QStringLiteral("../share/corvat/browser"));
    if (!installPrefix.isEmpty()) candidates << QDir(installPrefix).filePath(QStringLiteral("share/corvat/browser"));
    if (!programFolder.isEmpty()) candidates << folder.filePath(QStringLiteral("browser"));
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

void BrowserScriptRunner::run(Finished finished) { run(Options{}, std::move(finished)); }

void BrowserScriptRunner::run(const Options& options, Finished finished) {
    auto* run = new ScriptRun(std::move(finished));
    run->start(options);
}

std::optional<BrowserRecord> BrowserScriptRunner::parseOutput(const QByteArray& output) {
    if (output.isEmpty() || output.size() > kMaxOutputBytes || output.contains('\0')) return std::nullopt;
    QByteArray text = output;
    if (text.endsWith('\n')) text.chop(1);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 1 && lines.size() != 2) return std::nullopt;
    const std::optional<QString> url = decodedUtf8(withoutCarriageReturn(lines[0]));
    const std::optional<QString> title = decodedUtf8(withoutCarriageReturn(lines.value(1)));
    if (!url || !title || url->isEmpty()) return std::nullopt;
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return std::nullopt;
    return BrowserRecord{*url, *title};
}

}  // namespace corvat
