/*
 * Checks how a URL is offered in a banner at the top of a host widget. An offered URL is compared
 * with the stored posts, then with the URLs already recorded in this run, and it gets a banner if
 * none is up. The banner leaves by its timer, by a dismissal or by its Add button, and tells its
 * delegate once. It lives on while it slides away and then deletes itself, so the tests hold it in
 * a QPointer and wait in the event loop for that to become null. Add emits a request and leaves
 * the store untouched.
 */
#include "ListTestStore.h"

#include "listwindow/CVTAddPostFloatViewController.h"
#include "listwindow/CVTAddPostFloatViewControllerDelegate.h"
#include "listwindow/PasteboardUrlOffer.h"
#include "platform/StringTable.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// For tests that wait for a banner to leave by itself. The fixture's default of 60000 ms keeps the
// banner up far longer than the other tests need.
constexpr int kShortDismissMs = 60;

// The member order matters: the offer is given the store and the host, so it is declared last and
// destroyed first.
struct Offer {
    ListTestStore data;
    QWidget host;
    PasteboardUrlOffer offer;

    // The host must be on screen before a banner is added, because a child of a hidden widget
    // never counts as visible and bannersShown() would stay at 0.
    explicit Offer(int dismissMs = 60000) : offer(*data.store, &host, nullptr, dismissMs) {
        host.resize(375, 500);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The banners on the host, sliding away or not.
    int bannersShown() const {
        // Searches the host's direct children by object name and not through floatVC(), which
        // gives the current banner but not one that is still sliding away.
        int shown = 0;
        for (const QWidget* child :
             host.findChildren<QWidget*>(QStringLiteral("CVTAddPostFloatViewController"), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) ++shown;
        return shown;
    }
};

// Counts the reports without looking at which banner sent them; enough for a test with a single
// banner.
class Recorder : public CVTAddPostFloatViewControllerDelegate {
public:
    int reports = 0;
    void addPostFloatViewDidDisappear(CVTAddPostFloatViewController*) override { ++reports; }
};

TEST(PasteboardUrlOfferTest, AUrlIsOfferedOnceInARun) {
    Offer o(kShortDismissMs);
    o.offer.addPastboardUrl(u"https://example.org/a"_s);
    QPointer<CVTAddPostFloatViewController> first = o.offer.floatVC();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->view()->geometry(), QRect(0, 0, 375, CVTAddPostFloatViewController::kHeight));
    EXPECT_EQ(o.host.children().last(), first->view());  // above everything else
    // Left to slide away, the banner goes, view and all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }, 2000));
    EXPECT_FALSE(first);
    EXPECT_EQ(o.bannersShown(), 0);
    // The first banner is gone by now, so it is the record of the URL that keeps a new one from
    // appearing.
    o.offer.addPastboardUrl(u"https://example.org/a"_s);
    EXPECT_FALSE(o.offer.floatVC());
    // Compared exactly: another case or a trailing slash is another URL.
    o.offer.addPastboardUrl(u"https://example.org/A"_s);
    EXPECT_TRUE(o.offer.floatVC());
    EXPECT_EQ(o.offer.ignoredUrls(), QStringList({u"https://example.org/a"_s, u"https://example.org/A"_s}));
}

// The second URL is recorded on arrival although no banner shows it. That is why offering it again
// after the dismissal, with the place free, still brings nothing up.
TEST(PasteboardUrlOfferTest, ASecondUrlWhileABannerIsUpIsRecordedButNotShown) {
    Offer o;
    o.offer.addPastboardUrl(u"https://example.org/first"_s);
    CVTAddPostFloatViewController* banner = o.offer.floatVC();
    o.offer.addPastboardUrl(u"https://example.org/second"_s);
    EXPECT_EQ(o.offer.floatVC(), banner);
    EXPECT_EQ(o.offer.ignoredUrls(), QStringList({u"https://example.org/first"_s, u"https://example.org/second"_s}));
    o.offer.dismissFloatingView();
    EXPECT_FALSE(o.offer.floatVC());
    o.offer.addPastboardUrl(u"https://example.org/second"_s);
    EXPECT_FALSE(o.offer.floatVC());
}

// A stored URL is turned away before it is recorded. Once its post is deleted, the same URL can
// therefore still be offered; had it been recorded, it would stay silent for the rest of the run.
TEST(PasteboardUrlOfferTest, AStoredUrlIsNeitherShownNorRecorded) {
    Offer o;
    auto post = o.data.post(QStringLiteral("stored"), 1, {}, QStringLiteral("https://example.org/stored"));
    o.offer.addPastboardUrl(u"https://example.org/stored"_s);
    EXPECT_FALSE(o.offer.floatVC());
    EXPECT_TRUE(o.offer.ignoredUrls().isEmpty());
    // No save follows: the deletion counts for the lookup while it is still pending.
    o.data.store->deleteRecord(post.get());
    o.offer.addPastboardUrl(u"https://example.org/stored"_s);
    EXPECT_TRUE(o.offer.floatVC());
}

// A banner taken away early reports once: its timer does not later clear the banner after it.
TEST(PasteboardUrlOfferTest, AStaleBannerNeverClearsTheCurrentOne) {
    // The short time lets the first banner's timer, were it still running, fire while the second
    // banner is up.
    Offer o(kShortDismissMs);
    o.offer.addPastboardUrl(u"https://example.org/one"_s);
    QPointer<CVTAddPostFloatViewController> first = o.offer.floatVC();
    o.offer.dismissFloatingView();  // the tag-panel toggle
    // The dismissed banner still exists here, as it is deleted after its slide and not within the
    // call.
    EXPECT_FALSE(first->isTimerArmed());
    o.offer.addPastboardUrl(u"https://example.org/two"_s);
    QPointer<CVTAddPostFloatViewController> second = o.offer.floatVC();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    // A report from the old banner, however it comes, leaves the current one.
    if (first) first->dismissFloatingView();
    EXPECT_EQ(o.offer.floatVC(), second);
    o.offer.addPastboardUrl(u"https://example.org/three"_s);
    EXPECT_EQ(o.offer.floatVC(), second);
    // Two at most: the first banner, if its slide has not ended, and the second. The third URL
    // adds none.
    EXPECT_LE(o.bannersShown(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, 2000));
    EXPECT_EQ(o.bannersShown(), 0);
}

TEST(PasteboardUrlOfferTest, AddAsksForTheUrlAndInsertsNothing) {
    Offer o;
    // Saved first, so that hasChanges() below can be true only through something Add did.
    ASSERT_TRUE(o.data.store->saveAndWait());
    QSignalSpy asked(&o.offer, &PasteboardUrlOffer::addUrlRequested);
    o.offer.addPastboardUrl(u"https://example.org/new"_s);
    QPointer<CVTAddPostFloatViewController> banner = o.offer.floatVC();
    const std::size_t postsBefore = o.data.store->count(kPostEntity);
    QTest::mouseClick(banner->addBtn(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    // The first front() is the first emission, the second its first argument.
    EXPECT_EQ(asked.front().front().toString(), QStringLiteral("https://example.org/new"));
    EXPECT_EQ(o.data.store->count(kPostEntity), postsBefore);
    EXPECT_FALSE(o.data.store->hasChanges());
    // The banner starts sliding away at once, and Add does nothing any more.
    EXPECT_FALSE(o.offer.floatVC());
    // The banner must still be alive for the direct call of add() below, which shows that a
    // dismissed banner sends no second request.
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isDismissed());
    banner->add();
    EXPECT_EQ(asked.size(), 1);
}

TEST(PasteboardUrlOfferTest, ABannerDismissesOnceAndReportsOnce) {
    QWidget host;
    host.resize(300, 300);
    Recorder recorder;
    // Built without PasteboardUrlOffer, so the reports reach the recorder directly.
    auto* banner = new CVTAddPostFloatViewController(u"https://example.org/"_s, &host, kShortDismissMs);
    QPointer<CVTAddPostFloatViewController> alive = banner;
    banner->setDelegate(&recorder);
    banner->showIn(&host);
    EXPECT_TRUE(banner->isTimerArmed());
    banner->dismissFloatingView();
    banner->dismissFloatingView();
    EXPECT_FALSE(banner->isTimerArmed());
    // The report comes within the first dismissal, before the slide ends. The second call adds
    // none, and neither does the deletion checked below.
    EXPECT_EQ(recorder.reports, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive; }, 2000));
    EXPECT_FALSE(alive);
    EXPECT_EQ(recorder.reports, 1);
}

TEST(PasteboardUrlOfferTest, TheUrlIsPlainTextOnOneLineElidedWithAnEscapedTooltip) {
    Offer o;
    // Three hundred letters are too wide for a host of 375 pixels, so the middle is cut out and
    // both ends stay readable. The line break before "&end" is shown as a space, hence the
    // expected ending "x &end".
    const QString url = u"https://example.org/<b>bold</b>?q="_s + QString(300, QLatin1Char('x')) + u"\n&end"_s;
    o.offer.addPastboardUrl(url);
    CVTAddPostFloatViewController* banner = o.offer.floatVC();
    QLabel* label = banner->urlLabel();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(banner->hintLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().startsWith(u"https://example.org/"_s)) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(u"x &end"_s)) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_FALSE(label->text().contains(u'\n'));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    // Had the URL gone into the tooltip unescaped, "<b>" would be read as markup and be missing
    // from the plain text. The tooltip also keeps the line break that the label replaces.
    QTextDocument tooltip;
    tooltip.setHtml(label->toolTip());
    EXPECT_EQ(tooltip.toPlainText(), url);
    EXPECT_EQ(banner->addBtn()->text(), StringTable::text("Button_Add"));
    EXPECT_EQ(banner->addBtn()->focusPolicy(), Qt::NoFocus);
    // The banner follows the host's width.
    o.host.resize(500, 500);
    // No events are processed in between: the banner takes the new width during the host's own
    // resize.
    EXPECT_EQ(banner->view()->width(), 500);
}

TEST(PasteboardUrlOfferTest, TheBannerIsDrawnInItsColours) {
    Offer o;
    o.offer.addPastboardUrl(u"https://example.org/colour"_s);
    CVTAddPostFloatViewController* banner = o.offer.floatVC();
    const QImage image = banner->view()->grab().toImage();
    // Sampled two pixels in from opposite corners, away from the text and the button.
    EXPECT_EQ(QColor(image.pixel(2, 2)), CVTAddPostFloatViewController::backgroundColor());
    EXPECT_EQ(QColor(image.pixel(image.width() - 2, image.height() - 2)),
              CVTAddPostFloatViewController::backgroundColor());
    // The labels are white at 0.8 over the red: light pixels where the hint is.
    int light = 0;
    const QRect hint = banner->hintLabel()->geometry();
    // White at 0.8 alone brings a fully covered pixel's green to 204 (0.8 × 255), whatever lies
    // beneath. The limit of 180 also admits pixels that a letter's edge covers almost fully.
    for (int x = hint.left(); x <= hint.right(); ++x)
        for (int y = hint.top(); y <= hint.bottom(); ++y)
            if (QColor(image.pixel(x, y)).green() > 180) ++light;
    EXPECT_GT(light, 10);
}

}  // namespace
