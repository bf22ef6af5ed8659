/*
 * Checks how CVTMigrationManager moves settings from the standard defaults into the suite and
 * stamps the suite with a version. The migration tests seed both stores with write, call migrate,
 * then compare the stores through expectValues and their files through fileBytes. Both stores
 * outlive a single test, so the fixture clears them before and after each one. The tables at the
 * end cover the reading of a version's leading integer and the string helpers, and need no stored
 * settings.
 */
#include "support/store/SettingsTestUtil.h"

#include "store/CVTDefaults.h"
#include "store/CVTMigrationManager.h"
#include "store/StringHelpers.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

using Values = QMap<QString, QVariant>;  // an invalid QVariant: the key must be absent

// Synchronizes at the end so that the seeded values are in the file before a test reads its bytes
// or its modification time.
void write(UserDefaults& defaults, const Values& values) {
    for (auto it = values.begin(); it != values.end(); ++it) defaults.setObject(it.key(), it.value());
    defaults.synchronize();
}

// Looks only at the keys listed in expected; other keys in the store go unchecked, so an empty map
// checks nothing. The trace names the store and the key, since one call covers many keys.
void expectValues(const UserDefaults& defaults, const Values& expected, const std::string& where) {
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        SCOPED_TRACE(where + " " + key.toStdString());
        if (!value.isValid()) {
            EXPECT_FALSE(defaults.contains(key));
        } else if (value.typeId() == QMetaType::Bool) {
            // Without the presence check, an expected false could be met by a key that is missing.
            EXPECT_TRUE(defaults.contains(key));
            EXPECT_EQ(defaults.boolForKey(key), value.toBool());
        } else {
            EXPECT_EQ(defaults.stringForKey(key), value.toString());
        }
    }
}

// A file that cannot be opened reads as empty, so a caller that compares two readings must first
// make sure there was something to read.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Default-constructed and therefore invalid, which expectValues takes as "this key must not be
// there".
const QVariant absent;
const QString kTime = QStringLiteral("2014-01-29T09:42:58Z");

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearSettings(); }
    void TearDown() override { test::clearSettings(); }
};

}  // namespace

TEST_F(SettingsTest, MigrationTable) {
    // Each row gives the contents of both stores before the call, the version handed to migrate,
    // and the values to find afterwards. A suite without a stamp takes the moved keys from the
    // standard defaults, and a flag missing there becomes false. The moved keys leave the standard
    // defaults, but the two shortcut keys stay behind. In the 0.9 row the moved "carol" replaces
    // the suite's "old".
    struct Case {
        const char* name;
        Values standardBefore;
        Values suiteBefore;
        QString version;
        Values suiteAfter;
        Values standardAfter;
    } cases[] = {
        {"first launch ever",
         {},
         {},
         u"3"_s,
         {{KCVTDefaultsAppVersion, u"3"_s},
          {CVTDefaultsUsername, absent},
          {KCVTLastUpdateTime, absent},
          {CVTDefaultsShowUrl, false},
          {KCVTDefaultsHideDockIcon, false},
          {KCVTDefaultsSetPostPrivate, false},
          {KCVTDefaultsSetPostUnread, false}},
         {}},
        {"earlier version kept its settings in the standard defaults",
         {{CVTDefaultsUsername, u"alice"_s},
          {CVTDefaultsShowUrl, true},
          {KCVTDefaultsHideDockIcon, true},
          {KCVTDefaultsSetPostPrivate, false},
          {KCVTDefaultsSetPostUnread, true},
          {KCVTLastUpdateTime, kTime},
          {KCVTDefaultsOpenWindowShortcut, u"Ctrl+Alt+B"_s},
          {KCVTDefaultsAddPostShortcut, u"Ctrl+Alt+P"_s}},
         {},
         u"2"_s,
         {{KCVTDefaultsAppVersion, u"2"_s},
          {CVTDefaultsUsername, u"alice"_s},
          {KCVTLastUpdateTime, kTime},
          {CVTDefaultsShowUrl, true},
          {KCVTDefaultsHideDockIcon, true},
          {KCVTDefaultsSetPostPrivate, false},
          {KCVTDefaultsSetPostUnread, true},
          {KCVTDefaultsOpenWindowShortcut, absent},
          {KCVTDefaultsAddPostShortcut, absent}},
         {{CVTDefaultsUsername, absent},
          {CVTDefaultsShowUrl, absent},
          {KCVTDefaultsHideDockIcon, absent},
          {KCVTDefaultsSetPostPrivate, absent},
          {KCVTDefaultsSetPostUnread, absent},
          {KCVTLastUpdateTime, absent},
          {KCVTDefaultsOpenWindowShortcut, u"Ctrl+Alt+B"_s},
          {KCVTDefaultsAddPostShortcut, u"Ctrl+Alt+P"_s}}},
        {"new version over a stamped suite changes only the stamp",
         {{CVTDefaultsUsername, u"leftover"_s}, {CVTDefaultsShowUrl, false}},
         {{KCVTDefaultsAppVersion, u"1"_s}, {CVTDefaultsUsername, u"bob"_s}, {CVTDefaultsShowUrl, true}},
         u"2"_s,
         {{KCVTDefaultsAppVersion, u"2"_s},
          {CVTDefaultsUsername, u"bob"_s},
          {CVTDefaultsShowUrl, true},
          {KCVTDefaultsHideDockIcon, absent},
          {KCVTLastUpdateTime, absent}},
         {{CVTDefaultsUsername, u"leftover"_s}, {CVTDefaultsShowUrl, false}}},
        {"stamp 0.9 reads as no stamp: the move runs again",
         {{CVTDefaultsUsername, u"carol"_s}, {KCVTDefaultsSetPostPrivate, true}},
         {{KCVTDefaultsAppVersion, u"0.9"_s}, {CVTDefaultsUsername, u"old"_s}},
         u"1.0"_s,
         {{KCVTDefaultsAppVersion, u"1.0"_s},
          {CVTDefaultsUsername, u"carol"_s},
          {KCVTDefaultsSetPostPrivate, true},
          {CVTDefaultsShowUrl, false}},
         {{CVTDefaultsUsername, absent}, {KCVTDefaultsSetPostPrivate, absent}}},
        {"stamp 1.0 is a stamp: nothing moves",
         {{CVTDefaultsUsername, u"dave"_s}, {KCVTDefaultsSetPostUnread, true}},
         {{KCVTDefaultsAppVersion, u"1.0"_s}},
         u"1.1"_s,
         {{KCVTDefaultsAppVersion, u"1.1"_s}, {CVTDefaultsUsername, absent}, {KCVTDefaultsSetPostUnread, absent}},
         {{CVTDefaultsUsername, u"dave"_s}, {KCVTDefaultsSetPostUnread, true}}},
    };
    // The last two rows differ by the stamp's leading integer: LeadingDigitsTable below pins "0.9"
    // to 0 and "1.0" to 1. With 0 the values move again; with 1 only the stamp changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so without this the stamp left by
        // one row would decide what the next one does.
        test::clearSettings();
        write(UserDefaults::standard(), c.standardBefore);
        write(*CVTDefaults::suite(), c.suiteBefore);

        CVTMigrationManager::migrate(c.version);

        expectValues(*CVTDefaults::suite(), c.suiteAfter, "suite");
        expectValues(UserDefaults::standard(), c.standardAfter, "standard");
        // The stamp reached the file, not only the in-process cache.
        const QByteArray onDisk = fileBytes(CVTDefaults::suite()->filePath());
        // The stamp is sought as a key=value line, for example KCVTDefaultsAppVersion=2 when the
        // row's version is "2".
        EXPECT_TRUE(onDisk.contains(QByteArray("KCVTDefaultsAppVersion=" + c.version.toUtf8())))
            << onDisk.toStdString();
    }
}

TEST_F(SettingsTest, MovedValuesAreOnDiskInBothFiles) {
    write(UserDefaults::standard(), {{CVTDefaultsUsername, u"alice"_s},
                                     {CVTDefaultsShowUrl, true},
                                     {KCVTDefaultsOpenWindowShortcut, u"Ctrl+Alt+B"_s}});
    CVTMigrationManager::migrate(QStringLiteral("2"));

    const QByteArray suiteFile = fileBytes(CVTDefaults::suite()->filePath());
    EXPECT_TRUE(suiteFile.contains("CVTDefaultsUsername=alice"));
    EXPECT_TRUE(suiteFile.contains("CVTDefaultsShowUrl=true"));
    // This key was never seeded, so the false in the file is the default the migration filled in.
    EXPECT_TRUE(suiteFile.contains("KCVTDefaultsSetPostUnread=false"));
    // The removal has to reach the disk as well: a moved key still in this file would be there
    // again when the file is next loaded. The shortcut is not moved and must remain.
    const QByteArray standardFile = fileBytes(UserDefaults::standard().filePath());
    EXPECT_FALSE(standardFile.contains("CVTDefaultsUsername"));
    EXPECT_FALSE(standardFile.contains("CVTDefaultsShowUrl"));
    EXPECT_TRUE(standardFile.contains("KCVTDefaultsOpenWindowShortcut=Ctrl+Alt+B"));
}

// The suite already carries stamp 4 and migrate is asked for 4. The leftover user name in the
// standard defaults would show up in the suite if the move ran after all.
TEST_F(SettingsTest, SameVersionAgainWritesNothing) {
    write(UserDefaults::standard(), {{CVTDefaultsUsername, u"left"_s}, {KCVTDefaultsAddPostShortcut, u"Ctrl+Alt+P"_s}});
    write(*CVTDefaults::suite(), {{KCVTDefaultsAppVersion, u"4"_s}, {CVTDefaultsUsername, u"erin"_s}});
    const QString suitePath = CVTDefaults::suite()->filePath();
    const QString standardPath = UserDefaults::standard().filePath();
    const QByteArray suiteBefore = fileBytes(suitePath);
    const QByteArray standardBefore = fileBytes(standardPath);
    const QDateTime suiteTime = QFileInfo(suitePath).lastModified();
    const QDateTime standardTime = QFileInfo(standardPath).lastModified();
    // Guards the comparison below: two empty readings would be equal and prove nothing.
    ASSERT_FALSE(suiteBefore.isEmpty());
    // Rewriting the same bytes shows only in the modification time, so some time must pass for a
    // rewrite to get a later one than was recorded.
    QThread::msleep(30);

    CVTMigrationManager::migrate(QStringLiteral("4"));

    EXPECT_EQ(fileBytes(suitePath), suiteBefore);
    EXPECT_EQ(fileBytes(standardPath), standardBefore);
    EXPECT_EQ(QFileInfo(suitePath).lastModified(), suiteTime);
    EXPECT_EQ(QFileInfo(standardPath).lastModified(), standardTime);
    EXPECT_EQ(UserDefaults::standard().stringForKey(CVTDefaultsUsername), QStringLiteral("left"));
}

TEST_F(SettingsTest, MigrateWithoutArgumentStampsTheBuildVersion) {
    // The application version is shared by the whole process, so it is kept here and put back at
    // the end.
    const QString before = QCoreApplication::applicationVersion();
    // With no application version set, the stamp is expected to be "1".
    QCoreApplication::setApplicationVersion(QString());
    CVTMigrationManager::migrate();
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(KCVTDefaultsAppVersion), QStringLiteral("1"));

    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));
    // Runs over the stamp "1" left by the first call, so this also covers a change of stamp from
    // one build version to the next.
    CVTMigrationManager::migrate();
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(KCVTDefaultsAppVersion), QStringLiteral("2.5"));
    QCoreApplication::setApplicationVersion(before);
}

// Leading white space and one sign are accepted, then digits up to the first other character: "
// +12abc" gives 12 and "1 2" gives 1. Text with no digit in that place gives 0, as in "- 3", where
// the space follows the sign. Values beyond the range of int stop at its nearest end instead of
// wrapping.
TEST(IntegerValueTest, LeadingDigitsTable) {
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1.0", 1},
        {"0.9", 0},
        {"  +12abc", 12},
        {"-3", -3},
        {"abc", 0},
        {"", 0},
        {"\t\n 7", 7},
        {"+", 0},
        {"-", 0},
        {"- 3", 0},
        {"1 2", 1},
        {"007", 7},
        {"x1", 0},
        {"2147483647", max},
        {"99999999999", max},
        {"-2147483648", min},
        {"-99999999999", min},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVTMigrationManager::integerValue(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

// Only the ends are trimmed, so the line break inside "a\n b" stays. Unicode spaces and line
// separators count as white space too, such as U+00A0, U+3000 and U+2028, but the zero width space
// U+200B does not and is kept.
TEST(StringHelpersTest, TrimTable) {
    const struct {
        QString text;
        QString trimmed;
    } cases[] = {
        {u"  a b  "_s, u"a b"_s},
        {u"\n\tx\r\n"_s, u"x"_s},
        {QString::fromUtf8("\u2028x\u2029"), u"x"_s},
        {QString::fromUtf8("\u00A0x\u3000\u0085"), u"x"_s},
        {u"a\n b"_s, u"a\n b"_s},
        {u""_s, u""_s},
        {u" \n "_s, u""_s},
        {QString::fromUtf8("\u200Bx"), QString::fromUtf8("\u200Bx")},
    };
    for (const auto& c : cases) EXPECT_EQ(StringHelpers::trim(c.text), c.trimmed) << c.text.toStdString();
}

// An absent text is not an empty one: nullopt gives false, while a null QString and "" both give
// true. Nothing is trimmed first, so a single space is not empty.
TEST(StringHelpersTest, IsEmptyTable) {
    const struct {
        std::optional<QString> text;
        bool empty;
    } cases[] = {{std::nullopt, false},
                 {QString(), true},
                 {QStringLiteral(""), true},
                 {QStringLiteral(" "), false},
                 {QStringLiteral("x"), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelpers::isEmpty(c.text), c.empty) << c.text.value_or(u"<absent>"_s).toStdString();
        // Only a present text can be dereferenced; the nullopt row is covered by the call above
        // alone.
        if (c.text) {
            EXPECT_EQ(StringHelpers::isEmpty(*c.text), c.empty);
        }
    }
}
