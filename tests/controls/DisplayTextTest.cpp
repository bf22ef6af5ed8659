/*
 * Checks how displayText prepares outside text for showing, and that HNRoundButton paints its
 * title in that form. The first tests compare strings: direction controls go, line breaks are
 * joined or kept, and long text is cut with an ellipsis. The pill test compares rendered images
 * instead, pairing a title that holds controls with its plain form.
 */
#include "controls/DisplayText.h"
#include "controls/HNRoundButton.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

// The short default length of 10 lets the cases reach the cut with few characters. The result is
// UTF-8, as are the expected literals.
std::string shown(const QString& text, DisplayLines lines = DisplayLines::Joined, qsizetype length = 10) {
    return displayText(text, lines, length).toStdString();
}

// The length is counted in UTF-16 units after the controls are gone and a CR LF pair has become
// one break. In "line breaks" the joined text "a b c d e f" has 11 units, so the first 10, with
// the last space, stay and the ellipsis follows. In the surrogate case unit 10 is the first half
// of the pair, so only nine digits remain.
TEST(DisplayText, OutsideTextAsShown) {
    const struct {
        const char* name;
        QString text;
        DisplayLines lines;
        const char* expected;
    } cases[] = {
        {"plain", QStringLiteral("evil.exe"), DisplayLines::Joined, "evil.exe"},
        {"override", QStringLiteral("\u202Eevil.exe"), DisplayLines::Joined, "evil.exe"},
        {"every embedding, override and isolate",
         QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069"), DisplayLines::Joined,
         "abcdefgh"},
        // Marks only settle neutral characters next to them: they stay.
        {"marks", QStringLiteral("a\u200Fb\u200E"), DisplayLines::Joined, "a\u200Fb\u200E"},
        {"right-to-left letters", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), DisplayLines::Joined,
         "\u05E9\u05DC\u05D5\u05DD"},
        {"line breaks", QStringLiteral("a\nb\r\nc\rd\u2028e\u2029f"), DisplayLines::Joined, "a b c d e …"},
        {"line breaks kept", QStringLiteral("a\nb\r\nc\u2029d"), DisplayLines::Kept, "a\nb\nc\nd"},
        {"other controls", QStringLiteral("a\tb\u0007c"), DisplayLines::Kept, "a b c"},
        {"exactly the length", QStringLiteral("0123456789"), DisplayLines::Joined, "0123456789"},
        {"one over", QStringLiteral("0123456789x"), DisplayLines::Joined, "0123456789…"},
        {"controls do not count", QStringLiteral("\u202E0123456789\u202C\u2069"), DisplayLines::Joined, "0123456789"},
        // A cut through a character outside the basic plane takes all of it.
        {"cut at a surrogate pair", QStringLiteral("012345678\U0001F600x"), DisplayLines::Joined, "012345678…"},
        {"empty", QString(), DisplayLines::Joined, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.text, c.lines), c.expected) << c.name;
}

TEST(DisplayText, AVeryLongTitleIsCutToTheDefaultLength) {
    const QString title(10'000'000, QLatin1Char('w'));
    const QString cut = displayText(title);
    // The ellipsis comes on top of the length and is not counted in it.
    EXPECT_EQ(cut.size(), kDisplayTextLength + 1);
    EXPECT_TRUE(cut.endsWith(u'\u2026'));
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Draws the raw text with the pill's title font and without displayText, so Qt's own bidirectional
// layout acts on the controls.
QImage drawnAsItStands(const QString& text, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(HNRoundButton::titleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(), size), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// A tag pill draws outside text as the same letters without their controls would be drawn; the
// tag it stands for is still the text as it came.
TEST(DisplayText, APillDrawsItsTitleUnturned) {
    const QString evil = QStringLiteral("\u202Eevil.exe");
    // Drawn as it stands, the override turns the letters round: the check below can tell.
    ASSERT_NE(drawnAsItStands(evil, QSize(80, 20)), drawnAsItStands(QStringLiteral("evil.exe"), QSize(80, 20)))
        << "no font to draw with";

    const struct {
        QString outside, plain;
    } cases[] = {
        {evil, QStringLiteral("evil.exe")},
        {QStringLiteral("\u2067exe.\u2069live\u202C"), QStringLiteral("exe.live")},
        {QStringLiteral("two\nlines"), QStringLiteral("two lines")},
    };
    for (const auto& c : cases) {
        // The rectangle has no width, and the two sizes are compared before the pixels because
        // images of different sizes are never equal.
        HNRoundButton outside(c.outside, QRect(0, 0, 0, 16), Qt::black, Qt::white, 7);
        HNRoundButton plain(c.plain, QRect(0, 0, 0, 16), Qt::black, Qt::white, 7);
        EXPECT_EQ(outside.size(), plain.size()) << c.plain.toStdString();
        EXPECT_EQ(render(outside), render(plain)) << c.plain.toStdString();
        // text() must give back the controls too: only the painting uses the prepared form, so
        // code that reads the tag from the button gets the true one.
        EXPECT_EQ(outside.text(), c.outside);
    }
}

}  // namespace
