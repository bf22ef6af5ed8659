/*
 * Shows the about and release notes windows for real, clicks links where they are drawn and counts
 * dark pixels to see that text was painted. The callback given to each window collects the
 * addresses in a list, so no outside browser starts. LocalPageBrowser is also tested alone, for
 * the addresses it hands on and the resources it loads. A window has to be exposed before it is
 * clicked or grabbed.
 */
#include "shell/CVTReleaseNotesWindowController.h"
#include "shell/DORAboutWindowController.h"
#include "shell/MainMenu.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// Clicks the link whose text is given, where the browser drew it.
bool clickLinkText(QTextBrowser* browser, const QString& text) {
    // Finds the first occurrence only; a null cursor means that the page does not hold the text.
    QTextCursor cursor = browser->document()->find(text);
    if (cursor.isNull()) return false;
    // Moves one character into the link, since its very start is a boundary that a click could
    // miss. A match starting at 10 puts the cursor at 11, and the two extra pixels land on the
    // second letter.
    cursor.setPosition(cursor.selectionStart() + 1);
    const QPoint point = browser->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    // True says only that the text was found and clicked; whether it was a link shows in the list
    // of opened addresses.
    return true;
}

int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 128) ++dark;
    return dark;
}

TEST(DORAboutWindowController, VersionTextIsMadeInOneSubstitution) {
    // The values are name, version and build, in that order; the name does not appear in this
    // text.
    EXPECT_EQ(DORAboutWindowController::versionText({u"Corvat"_s, u"1.2"_s, u"7"_s}), u"Version 1.2 (Build 7)"_s);
    // A "%2" or "%1" inside a value stays as it is.
    EXPECT_EQ(DORAboutWindowController::versionText({u"Corvat"_s, u"1.%2"_s, u"%1"_s}), u"Version 1.%2 (Build %1)"_s);
}

TEST(DORAboutWindowController, ShowsNameAndVersionOnWhite) {
    DORAboutWindowController about({u"Corvat"_s, u"2.0"_s, u"42"_s});
    about.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.appNameLabel()->text(), u"Corvat"_s);
    EXPECT_EQ(about.versionLabel()->text(), u"Version 2.0 (Build 42)"_s);
    EXPECT_EQ(about.appNameLabel()->textFormat(), Qt::PlainText);

    const QImage window = about.grab().toImage();
    // The corners are read a little inside the edge: 2 from the left and width - 3 from the right
    // are both the third pixel.
    EXPECT_EQ(window.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(window.pixelColor(window.width() - 3, window.height() - 3), QColor(Qt::white));
    // Each grab covers one label's rectangle, so the dark pixels belong to that label. The limits
    // are low because the exact count depends on the font.
    EXPECT_GT(darkPixels(about.grab(about.appNameLabel()->geometry()).toImage()), 30);
    EXPECT_GT(darkPixels(about.grab(about.versionLabel()->geometry()).toImage()), 20);
}

TEST(DORAboutWindowController, ProgramInfoComesFromTheApplication) {
    const DORAboutWindowController::Info info = DORAboutWindowController::programInfo();
    EXPECT_EQ(info.name, QCoreApplication::applicationName());
    EXPECT_FALSE(info.build.isEmpty());
}

TEST(DORAboutWindowController, PageLinksAndActionsOpenTheMakersPages) {
    QList<QUrl> opened;
    // The callback refers to the list, which is declared first so that it outlives the window.
    DORAboutWindowController about({u"Corvat"_s, u"1"_s, u"1"_s}, [&](const QUrl& url) { opened << url; });
    about.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_TRUE(clickLinkText(about.pageView(), u"Facebook"_s));
    ASSERT_TRUE(clickLinkText(about.pageView(), u"Website"_s));
    EXPECT_EQ(opened, (QList<QUrl>{MainMenu::kFacebook, MainMenu::kWebsite}));
    // Still empty, so the clicks went to the callback and did not move the view to another page.
    EXPECT_EQ(about.pageView()->source(), QUrl());

    opened.clear();
    about.openFacebook();
    about.openWeibo();
    about.openTwitter();
    about.openAcknowledgements();
    // The acknowledgements share their address with the web site link.
    EXPECT_EQ(opened, (QList<QUrl>{MainMenu::kFacebook, MainMenu::kWeibo, MainMenu::kTwitter, MainMenu::kWebsite}));
}

TEST(LocalPageBrowser, OpensOnlyWebAddresses) {
    QList<QUrl> opened;
    LocalPageBrowser browser([&](const QUrl& url) { opened << url; });
    EXPECT_FALSE(browser.openLinks());
    // Only http and https with a host pass. QUrl turns the scheme to lower case, so "HTTPS:"
    // passes as well, while ftp is refused although it has a host.
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://corvat.app/notes", true},
        {"http://example.com/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"corvat://add?url=x", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/", false},
        {"qrc:/pages/DORAboutWindowController.html", false},
        {"relative/page.html", false},
        {"https:///no-host", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        EXPECT_EQ(browser.openLink(QUrl(QString::fromLatin1(c.url))), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
}

TEST(LocalPageBrowser, LoadsNothingFromOutside) {
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    LocalPageBrowser browser;
    browser.setHtml(QStringLiteral("<p>x</p><img src=\"%1\"><img src=\"file:///usr/share/pixmaps/debian-logo.png\">")
                        .arg(server.baseUrl().resolved(QUrl(u"image.png"_s)).toString()));
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    // A fetch would reach the server only while events are processed; without this wait the empty
    // request list would prove nothing.
    test::spin(200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource, QUrl(u"file:///etc/hostname"_s)).isValid());
    // The shipped page must still load, or the release notes window would stay blank.
    EXPECT_TRUE(browser.loadResource(QTextDocument::HtmlResource, CVTReleaseNotesWindowController::kReleaseNotesPage)
                    .isValid());
}

TEST(CVTReleaseNotesWindowController, ShowsTheShippedPageAndOpensItsWebLinks) {
    QList<QUrl> opened;
    CVTReleaseNotesWindowController notes([&](const QUrl& url) { opened << url; });
    notes.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes));
    EXPECT_EQ(notes.webView()->source(), CVTReleaseNotesWindowController::kReleaseNotesPage);
    // With openLinks on, QTextBrowser would follow a clicked link itself and leave the page.
    EXPECT_FALSE(notes.webView()->openLinks());
    EXPECT_TRUE(notes.webView()->toPlainText().contains(u"Corvat 1.0"_s));
    ASSERT_TRUE(clickLinkText(notes.webView(), u"the Corvat web site"_s));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://corvat.app/"_s)});
    // The page stays where it is.
    EXPECT_EQ(notes.webView()->source(), CVTReleaseNotesWindowController::kReleaseNotesPage);
    EXPECT_GT(darkPixels(notes.webView()->viewport()->grab().toImage()), 100);
}

}  // namespace
