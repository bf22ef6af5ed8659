/*
 * Runs small shell scripts through the real runner and checks the URL and title that come back.
 * The fixture writes a script to a temporary folder, starts it and keeps the event loop going
 * until the answer arrives, so the tests read as plain calls. Bad output, a failing exit, a
 * timeout and a script that cannot start all end in the same empty answer. The search for an
 * installed script and the parsing of raw output are also tested directly.
 */
#include "platform/BrowserScriptRunner.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

using namespace Qt::StringLiterals;

using corvat::BrowserRecord;
using corvat::BrowserScriptRunner;
using corvat::test::waitUntil;

namespace {

class BrowserScriptRunnerTest : public ::testing::Test {
protected:
    QTemporaryDir temp;

    QString script(const QByteArray& body) {
        // The counter gives each script a file of its own. The blank in the name shows that the
        // path is used whole and not split into words.
        const QString path = temp.filePath(QStringLiteral("browser %1").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // Closed before it is run, because Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Runs the script and waits for its one answer.
    std::optional<BrowserRecord> run(const QString& path, int timeLimitMs = 3000, qint64* elapsed = nullptr) {
        int calls = 0;
        std::optional<BrowserRecord> answer;
        QElapsedTimer clock;
        clock.start();
        // The callback writes to locals by reference, so this function has to stay until the
        // answer is in.
        BrowserScriptRunner::run({path, timeLimitMs}, [&](std::optional<BrowserRecord> record) {
            ++calls;
            answer = std::move(record);
        });
        // Even a script that cannot start must answer later from the event loop, never from inside
        // the call.
        EXPECT_EQ(calls, 0) << "answered before run returned";
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }, 10000));
        if (elapsed) *elapsed = clock.elapsed();
        // A little more time in the event loop lets a wrong second answer show up.
        corvat::test::spin(100);
        EXPECT_EQ(calls, 1);
        return answer;
    }

private:
    int count_ = 0;
};

TEST_F(BrowserScriptRunnerTest, ScriptThatAnswers) {
    // The doubled backslash leaves \n for the shell's printf to turn into a line break. The title
    // carries quotes and a character outside ASCII.
    const auto record = run(script("printf 'https://example.org/a?b=1\\nAn \"example\" — page\\n'\n"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->aUrl, u"https://example.org/a?b=1"_s);
    EXPECT_EQ(record->aTitle, QStringLiteral("An \"example\" — page"));
}

TEST_F(BrowserScriptRunnerTest, ScriptThatPrintsGarbage) {
    EXPECT_FALSE(run(script("echo 'tell application \"Safari\"'\necho ok\necho third\n")));
    // A long run of zero bytes without a line break must not hang the runner or pass as a URL.
    EXPECT_FALSE(run(script("head -c 200000 /dev/zero\n")));
}

TEST_F(BrowserScriptRunnerTest, ScriptThatFails) {
    // The output alone would be a good answer; the exit code 3 is what voids it.
    EXPECT_FALSE(run(script("printf 'https://example.org/\\ntitle\\n'\nexit 3\n")));
}

TEST_F(BrowserScriptRunnerTest, ScriptThatRunsPastTheLimitIsKilled) {
    const QString pidFile = temp.filePath(QStringLiteral("sleeper.pid"));
    // The script starts a sleeper, notes its process id and waits for it, so it cannot reach its
    // own valid answer within the limit.
    const QString path = script("sleep 30 &\necho $! > '" + QFile::encodeName(pidFile) +
                                "'\nwait\nprintf 'https://example.org/\\ntitle\\n'\n");
    qint64 elapsed = 0;
    EXPECT_FALSE(run(path, 300, &elapsed));
    // The limit is 300 ms and the sleep 30 s, so a time under 3 s shows that the script was cut
    // short.
    EXPECT_LT(elapsed, 3000);
    // What the script started went with it.
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t sleeper = pid_t(file.readAll().trimmed().toLongLong());
    ASSERT_GT(sleeper, 0);
    // Signal 0 sends nothing and only asks whether the process exists. It is polled because a
    // killed process can linger until it is reaped.
    EXPECT_TRUE(waitUntil([&] { return ::kill(sleeper, 0) != 0; }, 3000));
}

TEST_F(BrowserScriptRunnerTest, ScriptThatDoesNotExist) {
    EXPECT_FALSE(run(temp.filePath(QStringLiteral("no such script"))));
}

TEST_F(BrowserScriptRunnerTest, ShippedScriptReportsNothingOnLinux) {
    const QString shipped = QStringLiteral(CORVAT_SOURCE_DIR "/resources/browser");
    // Checked first, since a script that cannot be run would also give no answer and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(QFileInfo(shipped).isExecutable()) << shipped.toStdString();
    EXPECT_FALSE(run(shipped));
}

TEST_F(BrowserScriptRunnerTest, ScriptThatAnswersOnlyTheUrl) {
    const auto record = run(script("echo 'https://example.org/only'\n"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->aUrl, u"https://example.org/only"_s);
    // A missing second line means an empty title, not a failure.
    EXPECT_EQ(record->aTitle, QString());
}

TEST_F(BrowserScriptRunnerTest, NoScriptFoundRunsNothing) {
    // The program's own folder has no script and nothing is installed: no answer, and nothing run
    // from anywhere else (such as the tree the program was built from).
    QTemporaryDir program;
    QTemporaryDir prefix;
    const QString path = BrowserScriptRunner::installedScriptPath(program.path(), prefix.path());
    EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    // An empty path can be handed on as it is: it gives an empty answer like any other script that
    // cannot start.
    EXPECT_FALSE(run(path));
}

TEST_F(BrowserScriptRunnerTest, InstalledScriptIsFoundBesideTheProgramOrUnderThePrefix) {
    // Writes a script with the folders it needs and returns its absolute path, the form the search
    // result is compared with.
    const auto place = [](const QString& folder, const QString& name, bool executable) {
        QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path());
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return QFileInfo(file).absoluteFilePath();
    };
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString prefix = root.filePath(QStringLiteral("opt"));
    QDir().mkpath(bin);

    // Files are added from the lowest rank to the highest, so each new one takes over: first
    // beside the program, then under the prefix, and last in the share folder next to the
    // program's bin folder, which beats both.
    const QString beside = place(bin, QStringLiteral("browser"), true);
    EXPECT_EQ(BrowserScriptRunner::installedScriptPath(bin, prefix), beside);
    const QString underPrefix = place(prefix, QStringLiteral("share/corvat/browser"), true);
    EXPECT_EQ(BrowserScriptRunner::installedScriptPath(bin, prefix), underPrefix);
    const QString shared = place(root.filePath(QStringLiteral("usr")), QStringLiteral("share/corvat/browser"), true);
    EXPECT_EQ(BrowserScriptRunner::installedScriptPath(bin, prefix), shared);

    // A file that may not be run is passed over.
    QTemporaryDir other;
    place(other.path(), QStringLiteral("browser"), false);
    EXPECT_EQ(BrowserScriptRunner::installedScriptPath(other.path(), prefix), underPrefix);
    // Without a prefix no other place is left, and the result is empty.
    EXPECT_EQ(BrowserScriptRunner::installedScriptPath(other.path(), QString()), QString());
}

TEST(BrowserScriptOutput, OnlyAUrlLineAndAnOptionalTitleLineAreAnAnswer) {
    struct Case {
        QByteArray output;
        bool answers;
        QString url;
        QString title;
    };
    // A line may end in \n, \r\n or nothing, and the title may be missing. A third line, a first
    // line that is no URL, invalid UTF-8 or a NUL byte voids the whole output. The last case gives
    // its length, 14 for the URL plus 4, because the bytes after the NUL would otherwise be cut
    // off.
    const std::vector<Case> cases = {
        {"https://a.org/\nA\n", true, u"https://a.org/"_s, u"A"_s},
        {"https://a.org/\nA", true, u"https://a.org/"_s, u"A"_s},
        {"https://a.org/\r\nA\r\n", true, u"https://a.org/"_s, u"A"_s},
        {"https://a.org/\n\n", true, u"https://a.org/"_s, u""_s},
        {"https://a.org/\n\xe4\xbd\xa0\n", true, u"https://a.org/"_s, QStringLiteral("你")},
        {"", false, {}, {}},
        {"https://a.org/\n", true, u"https://a.org/"_s, u""_s},
        {"https://a.org/", true, u"https://a.org/"_s, u""_s},
        {"https://a.org/\r\n", true, u"https://a.org/"_s, u""_s},
        {"not a url\n", false, {}, {}},
        {"https://a.org/\nA\nB\n", false, {}, {}},
        {"\nA\n", false, {}, {}},
        {"not a url\nA\n", false, {}, {}},
        {"https://a.org/\n\xff\n", false, {}, {}},
        {QByteArray("https://a.org/\nA\0B\n", 18), false, {}, {}},
    };
    for (const Case& c : cases) {
        const auto record = BrowserScriptRunner::parseOutput(c.output);
        ASSERT_EQ(record.has_value(), c.answers) << c.output.toStdString();
        if (!record) continue;
        EXPECT_EQ(record->aUrl, c.url);
        EXPECT_EQ(record->aTitle, c.title);
    }
}

}  // namespace
