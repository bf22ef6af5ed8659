/*
 * Drives a TagTokenField through its line edit, setTokens and its completer, and reads the result
 * back from tokens(), chips() and the text left over. Text becomes a token at a separator, on
 * Return or by a completer choice, and what has not yet become one stays in the line edit. The key
 * tests build on the state left by the steps before them, so their order matters.
 */
#include "editor/TagTokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

TEST(TagTokenField, SplitsAtWhiteSpaceAndCommasAndNeverKeepsAnEmptyToken) {
    // U+3000, the ideographic space, has to separate as well, so white space here means more than
    // ASCII.
    const QList<QPair<QString, QStringList>> rows{
        {u"web"_s, {u"web"_s}},
        {u"web tools"_s, {u"web"_s, u"tools"_s}},
        {u"web,tools"_s, {u"web"_s, u"tools"_s}},
        {u" ,web,, \ttools\n"_s, {u"web"_s, u"tools"_s}},
        {QString::fromUtf8("日本\u3000語"), {QString::fromUtf8("日本"), QString::fromUtf8("語")}},
        {u"  , "_s, {}},
        {u""_s, {}},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(TagTokenField::splitIntoTokens(text), expected) << text.toStdString();
        TagTokenField field;
        // One unsplit string goes in, so setTokens has to split by the same rule as
        // splitIntoTokens.
        field.setTokens({text});
        EXPECT_EQ(field.tokens(), expected) << text.toStdString();
    }
}

TEST(TagTokenField, TypedTextBecomesChipsAtSeparatorsAndOnReturn) {
    TagTokenField field;
    field.resize(300, 26);
    // The second space meets an empty text and must add no token; "da" has no separator after it
    // and stays as text.
    QTest::keyClicks(field.lineEdit(), u"web,tools  da"_s);
    EXPECT_EQ(field.tokens(), (QStringList{u"web"_s, u"tools"_s}));
    EXPECT_EQ(field.lineEdit()->text(), u"da"_s);
    ASSERT_EQ(field.chips().size(), 2);
    EXPECT_EQ(field.chips()[1]->text(), u"tools"_s);
    EXPECT_EQ(field.chips()[1]->textFormat(), Qt::PlainText);

    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.tokens(), (QStringList{u"web"_s, u"tools"_s, u"da"_s}));
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());

    // Backspace in the empty text takes the last token away.
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field.tokens(), (QStringList{u"web"_s, u"tools"_s}));

    // White space alone never makes a token.
    QTest::keyClicks(field.lineEdit(), u"   "_s);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.tokens(), (QStringList{u"web"_s, u"tools"_s}));
}

TEST(TagTokenField, TheCompleterShowsTheSourceInItsOwnOrderAndAChoiceBecomesAToken) {
    TagTokenField field;
    field.resize(300, 26);
    QStringList asked;
    field.setCompletionSource([&asked](const QString& typed) {
        asked.append(typed);
        // Neither sorted nor starting with the typed "x": the completer must add no sorting or
        // prefix filter of its own.
        return QStringList{u"zed"_s, u"alpha"_s, u"Mid"_s};
    });
    QTest::keyClicks(field.lineEdit(), u"x"_s);
    EXPECT_EQ(asked, QStringList{u"x"_s});
    QAbstractItemModel* shown = field.completer()->completionModel();
    ASSERT_EQ(shown->rowCount(), 3);
    EXPECT_EQ(shown->index(0, 0).data().toString(), u"zed"_s);
    EXPECT_EQ(shown->index(1, 0).data().toString(), u"alpha"_s);
    EXPECT_EQ(shown->index(2, 0).data().toString(), u"Mid"_s);

    // Emitted by hand in place of a pick from the popup. The typed "x" must vanish without
    // becoming a token.
    emit field.completer()->activated(QStringLiteral("alpha"));
    EXPECT_EQ(field.tokens(), QStringList{u"alpha"_s});
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());
}
