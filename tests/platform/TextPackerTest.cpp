/*
 * Checks that strings made by the packer behave as ordinary QStrings: they decode as
 * QString::fromUtf8 does, keep their contents after the packer is gone, and can be changed or
 * dropped one by one without touching their neighbours. The tests pack several texts first and
 * compare afterwards, so damage done by a later text or by the packer's end shows in an earlier
 * one.
 */
#include "platform/TextPacker.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

TEST(TextPackerTest, DecodesUtf8AsFromUtf8Does) {
    // The length 10 counts the embedded null (5 + 1 + 4); without it the QByteArray would end at
    // "inner".
    const std::vector<QByteArray> cases = {
        "plain ascii"_ba,
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"_ba,  // two, three and four bytes
        "\xef\xbb\xbfstarts with a byte order mark"_ba,
        "\xef\xbb\xbf"
        "and the next one too"_ba,
        "bad \xff byte"_ba,
        "cut short \xe2\x82"_ba,
        "\xed\xa0\x80 lone surrogate"_ba,
        QByteArray("inner\0null", 10),
        QByteArray(300, 'x'),  // longer than the packer takes
        QByteArray(),
    };
    auto packer = std::make_unique<TextPacker>();
    std::vector<QString> packed;
    for (const QByteArray& bytes : cases) packed.push_back(packer->packUtf8(bytes.constData(), bytes.size()));
    packer.reset();  // the texts outlive the packer
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        const QString expected = QString::fromUtf8(cases[k].constData(), cases[k].size());
        EXPECT_EQ(packed[k], expected);
        // QString's == takes null and empty as equal, so nullness needs its own check.
        EXPECT_EQ(packed[k].isNull(), expected.isNull());
        EXPECT_EQ(packed[k].utf16()[packed[k].size()], u'\0');
    }
}

TEST(TextPackerTest, TextsStayApartWhenOneChanges) {
    QString first;
    QString second;
    QString third;
    {
        TextPacker packer;
        first = packer.pack(u"first"_s);
        second = packer.pack(u"second"_s);
        third = packer.pack(u"third"_s);
        EXPECT_EQ(packer.pack(QString()).isNull(), true);
        EXPECT_EQ(packer.pack(u""_s).isNull(), false);
    }
    QString copy = second;
    // Until here copy shares its text with second, so the append must give it a buffer of its own.
    copy.append(u" changed");
    EXPECT_EQ(second, u"second"_s);
    EXPECT_EQ(third, u"third"_s);
    // The last text left in its block may change in place without harm to the texts gone.
    first = QString();
    third = QString();
    second.append(u" and grown well past the room it had, into a block of its own"_s);
    copy = QString();
    EXPECT_EQ(second, u"second and grown well past the room it had, into a block of its own"_s);
}

TEST(TextPackerTest, FillsBlockAfterBlock) {
    TextPacker packer;
    std::vector<QString> texts;
    // The texts run from "0-text" to "19999-text", 188890 UTF-16 units in all, and are read back
    // only once the last is packed.
    for (int k = 0; k < 20000; ++k) texts.push_back(packer.pack(QString::number(k) + u"-text"_s));
    for (int k = 0; k < 20000; ++k) ASSERT_EQ(texts[std::size_t(k)], QString::number(k) + u"-text"_s);
}

}  // namespace
}  // namespace corvat::test
