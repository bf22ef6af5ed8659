/*
 * Checks that a text is cut into words and the runs between them with nothing dropped, so the
 * tokens joined together give the text again.
 */
#include "listwindow/WordTokenizer.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace corvat;

TEST(WordTokenizerTest, WordsAndTheRunsBetweenThemAreTokens) {
    // A fixed default locale keeps the outcome from depending on the machine's language settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        QString text;
        QStringList tokens;
    } rows[] = {
        {QString(), {}},
        {QStringLiteral("coffee"), {QStringLiteral("coffee")}},
        {QStringLiteral("coffee  notes"), {QStringLiteral("coffee"), QStringLiteral("  "), QStringLiteral("notes")}},
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral(","), QStringLiteral("b")}},
        {QStringLiteral("100%"), {QStringLiteral("100"), QStringLiteral("%")}},
        // Japanese has no spaces: ICU's dictionary finds the words.
        {QStringLiteral("東京天気"), {QStringLiteral("東京"), QStringLiteral("天気")}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WordTokenizer::arrayWithWordTokenize(row.text), row.tokens) << row.text.toStdString();
    }
    // The blank is a token too, so it gets a separator on both sides.
    EXPECT_EQ(WordTokenizer::separatedStringWithSeparator(QStringLiteral("a b"), QStringLiteral("|")),
              QStringLiteral("a| |b"));
}
