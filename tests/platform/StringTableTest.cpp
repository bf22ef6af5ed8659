/*
 * Scans the program's C++ sources for literal keys handed to the string table, checks that the
 * table holds each one, and checks that an unknown key is given back as its own text.
 */
#include "platform/StringTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

// Every text the program looks up by key is in the string table.
TEST(StringTable, HoldsEveryKeyTheCodeUses) {
    // Group 1 is the key, bare or inside QStringLiteral; \s* also spans a line break. Keys built
    // at run time do not match.
    const QRegularExpression lookup(QStringLiteral(R"(StringTable::text\(\s*(?:QStringLiteral\()?"([^"]+)\")"));
    QStringList missing;
    int found = 0;
    QDirIterator files(QStringLiteral(CORVAT_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = lookup.globalMatch(text); match.hasNext();) {
            const QString key = match.next().captured(1);
            ++found;
            if (!StringTable::contains(key)) missing << key + u" ("_s + file.fileName() + u")"_s;
        }
    }
    // Without a match the list of missing keys would be empty and the test would pass on nothing.
    EXPECT_GT(found, 0);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", "_s).toStdString();
}

TEST(StringTable, UnknownKeyGivesTheKey) {
    EXPECT_EQ(StringTable::text("No_Such_Key"), QStringLiteral("No_Such_Key"));
    EXPECT_FALSE(StringTable::contains(u"No_Such_Key"_s));
}
