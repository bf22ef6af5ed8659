/*
 * Checks how the program adds and removes its own autostart entry, with a temporary folder
 * standing in for the user's. Toggling adds an entry if none starts this program and otherwise
 * removes all that do; what counts is the path in the Exec line, not the file name. The tests
 * write entry files, toggle, and compare the folder's listing. Program path and folder travel
 * together in a location passed to each call, so a test can pose as another copy by changing it.
 */
#include "platform/DesktopEntryExec.h"
#include "platform/MEVLaunchUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using corvat::DesktopEntryExec;
using corvat::MEVLaunchUtil;

namespace {

class MEVLaunchUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // A program in a folder whose path has a space, like an unpacked download.
        location.programPath = home.filePath(QStringLiteral("My Apps/corvat"));
        // Only a path: the folder is not made here, and the first test relies on that.
        location.autostartFolder = home.filePath(QStringLiteral("config/autostart"));
    }

    QString entryPath(const QString& name) const { return QDir(location.autostartFolder).filePath(name); }

    // ASSERT needs a function returning void, and a failure here leaves only this helper, not the
    // test that called it.
    void writeEntry(const QString& name, const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(location.autostartFolder));
        QFile file(entryPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The path goes through execValue() so that the space in it is quoted. extra follows the Exec
    // line and so belongs to the same group.
    void writeEntryFor(const QString& name, const QString& program, const QByteArray& extra = {}) const {
        const QByteArray exec = DesktopEntryExec::execValue({program}).value().toUtf8();
        writeEntry(name, "[Desktop Entry]\nType=Application\nName=Corvat\nExec=" + exec + "\n" + extra);
    }
    // Sorted by name, so that whole lists can be compared; a folder that does not exist gives an
    // empty list.
    QStringList entries() const {
        return QDir(location.autostartFolder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir home;
    MEVLaunchUtil::Location location;
};

TEST_F(MEVLaunchUtilTest, AddsAnEntryInAFolderItMakesAndRemovesIt) {
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));
    ASSERT_FALSE(QFileInfo::exists(location.autostartFolder));

    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    EXPECT_EQ(entries(), QStringList{u"corvat.desktop"_s});
    EXPECT_TRUE(MEVLaunchUtil::isLaunchAtStartup(location));
    EXPECT_EQ(MEVLaunchUtil::itemRefInLoginItems(location), entryPath(u"corvat.desktop"_s));

    QFile file(entryPath(u"corvat.desktop"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The newlines on both sides make this match a whole line, with nothing after the closing
    // quote.
    EXPECT_TRUE(text.contains(QByteArray("\nExec=\"" + location.programPath.toUtf8() + "\"\n"))) << text.toStdString();

    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));
}

// What a desktop's launcher runs: the Exec line, unquoted by a shell-like reader, starts the
// program at its path with the space.
TEST_F(MEVLaunchUtilTest, WrittenExecLineRunsTheProgram) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(location.programPath).path()));
    const QString marker = home.filePath(QStringLiteral("ran"));
    {
        // The inner block closes the file before it is run, which writes out the script; Linux
        // also refuses to execute a file that is still open for writing.
        QFile program(location.programPath);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // The script derives the marker's place from its own path: from "My Apps" one folder up is
        // home, where the test looks for "ran".
        program.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/../ran\"\n");
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    const std::optional<QByteArray> text = MEVLaunchUtil::entryText(location);
    ASSERT_TRUE(text.has_value());
    // Takes what follows the first Exec= at the start of a line and cuts it at the next newline.
    const QString execLine = QString::fromUtf8(*text).section(QStringLiteral("\nExec="), 1).section(u'\n', 0, 0);
    const std::optional<QStringList> arguments = DesktopEntryExec::arguments(execLine);
    ASSERT_TRUE(arguments.has_value());
    ASSERT_EQ(arguments->first(), location.programPath);
    QProcess process;
    process.start(arguments->first(), arguments->mid(1));
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(MEVLaunchUtilTest, TwoItemsOfThisProgramAreBothRemoved) {
    writeEntryFor(u"corvat.desktop"_s, location.programPath);
    writeEntryFor(u"my-corvat.desktop"_s, location.programPath);
    EXPECT_EQ(MEVLaunchUtil::itemsInLoginItems(location).size(), 2);
    EXPECT_TRUE(MEVLaunchUtil::isLaunchAtStartup(location));

    // One removed would leave the program launching through the other.
    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));
}

TEST_F(MEVLaunchUtilTest, AnotherCopysItemIsNeitherTakenNorOverwritten) {
    const QString otherCopy = home.filePath(QStringLiteral("Other/corvat"));
    writeEntryFor(u"corvat.desktop"_s, otherCopy);
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));

    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    // The plain name is taken by the other copy, so the new entry gets the number 2. It is listed
    // first because "-" sorts before ".".
    EXPECT_EQ(entries(), (QStringList{u"corvat-2.desktop"_s, u"corvat.desktop"_s}));
    EXPECT_EQ(MEVLaunchUtil::itemRefInLoginItems(location), entryPath(u"corvat-2.desktop"_s));
    // The other copy's entry is as it was, and stays when this program's goes.
    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    EXPECT_EQ(entries(), QStringList{u"corvat.desktop"_s});
    // The same folder seen as the other copy sees it: its entry must still count.
    MEVLaunchUtil::Location other = location;
    other.programPath = otherCopy;
    EXPECT_TRUE(MEVLaunchUtil::isLaunchAtStartup(other));
}

// In a desktop entry Hidden=true means that it is to be treated as deleted. It does not count as
// an item, yet its file still occupies the name, so the new entry becomes corvat-2.desktop.
TEST_F(MEVLaunchUtilTest, HiddenEntryIsNotAnItemAndIsKept) {
    writeEntryFor(u"corvat.desktop"_s, location.programPath, "Hidden=true\n");
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));

    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    EXPECT_EQ(entries(), (QStringList{u"corvat-2.desktop"_s, u"corvat.desktop"_s}));
    EXPECT_TRUE(MEVLaunchUtil::isLaunchAtStartup(location));
}

TEST_F(MEVLaunchUtilTest, OnlyTheMainGroupsFirstExecCounts) {
    const QByteArray quoted = DesktopEntryExec::execValue({location.programPath}).value().toUtf8();
    writeEntry(u"a.desktop"_s, "[Other Group]\nExec=" + quoted + "\n");
    writeEntry(u"b.desktop"_s, "[Desktop Entry]\nExec=/usr/bin/other\nExec=" + quoted + "\n");
    writeEntry(u"c.desktop"_s, "[Desktop Entry]\nExec[de]=" + quoted + "\n");
    writeEntry(u"d.desktop"_s, "[Desktop Entry]\nExec = " + quoted + " --flag\nHidden=false\n");
    // a has its Exec in another group, the first Exec of b starts another program, and the key in
    // c is a localized one. d counts in spite of the spaces around the equals sign, the extra
    // argument and Hidden=false.
    EXPECT_EQ(MEVLaunchUtil::itemsInLoginItems(location), QStringList{entryPath(u"d.desktop"_s)});
}

// A newline in the path would end the Exec line early and turn the rest into a line of its own, so
// the path is refused before a file is made.
TEST_F(MEVLaunchUtilTest, PathWithAControlCharacterIsRefused) {
    location.programPath = home.filePath(QStringLiteral("bad\nname/corvat"));
    const MEVLaunchUtil::Outcome outcome = MEVLaunchUtil::toggleLaunchAtStartup(location);
    EXPECT_EQ(outcome.failure, MEVLaunchUtil::Failure::PathRefused);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(MEVLaunchUtilTest, FailedWriteIsReported) {
    // The folder's place is taken by a file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(location.autostartFolder).path()));
    QFile blocker(location.autostartFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(MEVLaunchUtil::toggleLaunchAtStartup(location).failure, MEVLaunchUtil::Failure::FolderNotMade);

    // A folder where no file can be made, not even by root.
    location.autostartFolder = QStringLiteral("/proc/self");
    const MEVLaunchUtil::Outcome outcome = MEVLaunchUtil::toggleLaunchAtStartup(location);
    EXPECT_EQ(outcome.failure, MEVLaunchUtil::Failure::NotWritten);
    // Only the beginning is compared, as the reason after the colon is the system's wording and
    // may vary.
    EXPECT_TRUE(outcome.detail.startsWith(QStringLiteral("/proc/self/corvat.desktop: ")))
        << outcome.detail.toStdString();
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));
}

TEST(MEVLaunchUtil, ProgramLocationFollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some config");
    EXPECT_EQ(MEVLaunchUtil::programLocation().autostartFolder, QStringLiteral("/tmp/some config/autostart"));
    // The XDG rules treat a relative path as invalid, so the default below the home folder
    // applies.
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(MEVLaunchUtil::programLocation().autostartFolder, QDir::homePath() + u"/.config/autostart"_s);
    // A null value means the variable was not set before, which differs from set but empty, so it
    // is removed again and not set to an empty text.
    if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
