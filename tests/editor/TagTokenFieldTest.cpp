#include "editor/TagTokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvat;

TEST(TagTokenField, SplitsAtWhiteSpaceAndCommasAndNeverKeepsAnEmptyToken) {
    const QList<QPair<QString, QStringList>> rows{
        {"web", {"web"}},
        {"web tools", {"web", "tools"}},
        {"web,tools", {"web", "tools"}},
        {" ,web,, \ttools\n", {"web", "tools"}},
        {QString::fromUtf8("日本\u3000語"), {QString::fromUtf8("日本"), QString::fromUtf8("語")}},
        {"  , ", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(TagTokenField::splitIntoTokens(text), expected) << text.toStdString();
        TagTokenField field;
        field.setTokens({text});
        EXPECT_EQ(field.tokens(), expected) << text.toStdString();
    }
}

TEST(TagTokenField, TypedTextBecomesChipsAtSeparatorsAndOnReturn) {
    TagTokenField field;
    field.resize(300, 26);
    QTest::keyClicks(field.lineEdit(), "web,tools  da");
    EXPECT_EQ(field.tokens(), (QStringList{"web", "tools"}));
    EXPECT_EQ(field.lineEdit()->text(), "da");
    ASSERT_EQ(field.chips().size(), 2);
    EXPECT_EQ(field.chips()[1]->text(), "tools");
    EXPECT_EQ(field.chips()[1]->textFormat(), Qt::PlainText);

    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.tokens(), (QStringList{"web", "tools", "da"}));
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());

    // Backspace in the empty text takes the last token away.
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field.tokens(), (QStringList{"web", "tools"}));

    // White space alone never makes a token.
    QTest::keyClicks(field.lineEdit(), "   ");
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.tokens(), (QStringList{"web", "tools"}));
}

TEST(TagTokenField, TheCompleterShowsTheSourceInItsOwnOrderAndAChoiceBecomesAToken) {
    TagTokenField field;
    field.resize(300, 26);
    QStringList asked;
    field.setCompletionSource([&asked](const QString& typed) {
        asked.append(typed);
        return QStringList{"zed", "alpha", "Mid"};
    });
    QTest::keyClicks(field.lineEdit(), "x");
    EXPECT_EQ(asked, QStringList{"x"});
    QAbstractItemModel* shown = field.completer()->completionModel();
    ASSERT_EQ(shown->rowCount(), 3);
    EXPECT_EQ(shown->index(0, 0).data().toString(), "zed");
    EXPECT_EQ(shown->index(1, 0).data().toString(), "alpha");
    EXPECT_EQ(shown->index(2, 0).data().toString(), "Mid");

    emit field.completer()->activated(QStringLiteral("alpha"));
    EXPECT_EQ(field.tokens(), QStringList{"alpha"});
    EXPECT_TRUE(field.lineEdit()->text().isEmpty());
}
