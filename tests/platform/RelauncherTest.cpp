/*
 * Checks how a program is started again through a shell: the path must reach the shell as data,
 * apart from the command text, and the start must wait the given number of seconds. The first two
 * tests look only at the argument list. The other two write small scripts into a temporary folder,
 * relaunch them and wait for the file each script leaves behind.
 */
#include "platform/Relauncher.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using corvat::Relauncher;
using corvat::test::waitUntil;

namespace {

TEST(Relauncher, CommandTextHoldsNoPath) {
    const QString path = QStringLiteral("/opt/a b/$(reboot)/\"corvat\"");
    const QStringList arguments = Relauncher::shellArguments(path, 3);
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], u"-c"_s);
    // After -c and the command text, sh takes the next argument as $0 and the rest as $@. So the
    // path is what exec runs and "0" is its one argument, and as the result of a quoted expansion
    // is not parsed again, $(reboot) stays plain text.
    EXPECT_EQ(arguments[1], u"sleep 3; exec \"$0\" \"$@\""_s);
    EXPECT_EQ(arguments[2], path);
    EXPECT_EQ(arguments[3], u"0"_s);
    // A negative delay counts as none: -5 gives "sleep 0".
    EXPECT_EQ(Relauncher::shellArguments(QStringLiteral("/x"), -5)[1], u"sleep 0; exec \"$0\" \"$@\""_s);
}

TEST(Relauncher, RelativePathBecomesAbsolute) {
    const QStringList arguments = Relauncher::shellArguments(QStringLiteral("-rf"), 0);
    // Without a slash, exec would look the name up in PATH and could take the leading dash for an
    // option; an absolute path starts with a slash.
    EXPECT_EQ(arguments[2], QDir::current().absoluteFilePath(u"-rf"_s));
}

// The program named by a hostile path is run exactly, with the one argument "0", and nothing in
// the path is run as a command.
TEST(Relauncher, RunsExactlyThatProgram) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("it's a \"dir\" $(touch PWNED) `touch PWNED2`; x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = temp.filePath(QStringLiteral("argv.txt"));
    const QString program = folder + QStringLiteral("/run me $(id).sh");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes to argv.txt.part and then renames it, so once argv.txt exists it is
    // complete. It holds $0, the argument count and the arguments, a line each.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" \"$@\" > '" + QFile::encodeName(output) + ".part'\nmv '" +
                 QFile::encodeName(output) + ".part' '" + QFile::encodeName(output) + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(Relauncher::relaunch(program, 0));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(output); }, 10000));
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), program + u"\n1\n0\n"_s);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(u"PWNED"_s)));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(u"PWNED2"_s)));
    EXPECT_FALSE(QFile::exists(folder + u"/PWNED"_s));
}

TEST(Relauncher, WaitsBeforeStarting) {
    QTemporaryDir temp;
    const QString output = temp.filePath(QStringLiteral("ran"));
    const QString program = temp.filePath(QStringLiteral("program"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n: > '" + QFile::encodeName(output) + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(Relauncher::relaunch(program, 1));
    // With a delay of one second the file must still be absent after half a second; the second
    // wait is long so that a slow machine passes too.
    EXPECT_FALSE(waitUntil([&] { return QFile::exists(output); }, 500));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(output); }, 10000));
}

}  // namespace
