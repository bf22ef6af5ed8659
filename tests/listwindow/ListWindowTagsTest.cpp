/*
 * Checks how the tag panel, the filter bar and the add-URL banner share the list window, and that
 * the filter, the rows and the title agree with them. Tests post bookmarks, build the window with
 * make() and then click pills or call the controller directly. A click or toggle changes the
 * filter and flags at once, whereas frames and parents are final only after the folds; settle()
 * separates the two kinds of check. Fold state outlives a window, so foldAway() has to run before
 * the next one is made.
 */
#include "ListTestStore.h"
#include "support/PixelCheck.h"

#include "controls/FolderStyle.h"
#include "controls/HNRoundButton.h"
#include "listwindow/CVTFilterViewController.h"
#include "listwindow/CVTListTableCellView.h"
#include "listwindow/FoldQueue.h"
#include "listwindow/ListWindowController.h"
#include "listwindow/TagListViewController.h"
#include "store/CVTDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace corvat;
using namespace Qt::StringLiterals;
using corvat::test::ListTestStore;
using corvat::test::pixelIs;

namespace {

constexpr int kBarHeight = 33;  // a one-row filter bar
constexpr int kPanelWidth = 100;

// The list window with its folds 25 times faster and a banner that goes after 150 ms.
class ListWindowTagsTest : public ::testing::Test {
public:
    void SetUp() override { CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, false); }
    void TearDown() override {
        // There may be no window: the test that runs a table of cases resets it after each case.
        if (list) foldAway();
    }
    // The fold state is the whole program's: every test leaves the panel and the bar folded.
    void foldAway() {
        // Must come first, because a toggle during a running fold is ignored and the panel would
        // stay open.
        settle();
        // isVisibale() guards the toggle, which would otherwise fold the panel in. The bar is
        // asked for again on the next line, as folding the panel does not concern it.
        if (list->isVisibale()) list->toggleTagView();
        if (list->filterVC()) list->filterViewControllerDidCloseFilter();
        settle();
        // ASSERT returns from this helper only; a test that calls it carries on after a failure.
        ASSERT_EQ(FolderStyle::state(), OrigamiStateFolded);
    }

    // Tests post their bookmarks before this call; those that change the store while the window is
    // up call reloadData() afterwards.
    ListWindowController& make(int width = 375) {
        list = std::make_unique<ListWindowController>(data, nullptr, ListWindowTiming{0.04, 150});
        list->mainWindow()->resize(width, 640);
        list->showAndCenter();
        EXPECT_TRUE(QTest::qWaitForWindowActive(list->mainWindow()));
        list->listTableView()->setFocus();
        return *list;
    }
    // Every fold that runs or waits has finished.
    void settle() {
        // Three conditions, because a queue can be between two folds: nothing runs, nothing waits,
        // and the program-wide state is not animating. The wait ends as soon as all hold, 3
        // seconds at the latest.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !list->foldQueue()->isRunning() && list->foldQueue()->waiting() == 0 &&
                       FolderStyle::state() != OrigamiStateAnimating;
            },
            3000));
        // Qt deletes objects given to deleteLater() when the event loop gets to them. Delivering
        // those events here makes sure that folded-away views are gone before a test counts or
        // looks for them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the titles in display order from the list's items, not from cells, so rows scrolled
    // out of view are included.
    QStringList rowTitles() const {
        QStringList titles;
        for (std::size_t row = 0; row < list->items().size(); ++row)
            titles.append(list->items().post(row)->title().value_or(QString()));
        return titles;
    }
    // Gives -1 for a title that the filter has hidden.
    int rowOf(const QString& title) const { return int(rowTitles().indexOf(title)); }
    // The tag pill of a listed bookmark's row.
    QAbstractButton* rowPill(const QString& post, const QString& tag) const {
        // A row out of view may have no cell, so it is scrolled in first. The result is null if
        // the cell or a pill with exactly this text is missing.
        list->listTableView()->scrollRowToVisible(rowOf(post));
        auto* cell = static_cast<CVTListTableCellView*>(list->listTableView()->cellForRow(rowOf(post)));
        if (!cell) return nullptr;
        for (auto* pill : cell->tagPanel()->findChildren<QAbstractButton*>())
            if (pill->text() == tag) return pill;
        return nullptr;
    }
    void clickRowPill(const QString& post, const QString& tag) {
        QAbstractButton* pill = rowPill(post, tag);
        // A missing pill fails the test here and skips the click, but the calling test goes on.
        ASSERT_TRUE(pill) << tag.toStdString();
        QTest::mouseClick(pill, Qt::LeftButton);
    }
    // The bar views in the window's content, folding or not.
    int barViews() const {
        int count = 0;
        // Looks at direct children by object name, since filterVC() can already be null while the
        // old bar is still folding away. Hidden leftovers are not counted.
        for (QWidget* child : list->contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->objectName() == QLatin1StringView("CVTFilterViewController") && child->isVisible()) ++count;
        return count;
    }
    QRect listFrame() const { return list->listTableView()->geometry(); }
    QSize content() const { return list->contentView()->size(); }
    // Judged by the view's parent. isVisibale() changes as soon as a toggle is accepted, so the
    // two agree only once the fold is over.
    bool panelShown() const { return list->tagListVC()->view()->parentWidget() == list->contentView(); }

    ListTestStore data;
    std::unique_ptr<ListWindowController> list;
};

TEST_F(ListWindowTagsTest, TheToggleFoldsThePanelInAndOutAndIgnoresASecondToggleMeanwhile) {
    data.post(QStringLiteral("a"), 1, {QStringLiteral("x")});
    auto& window = make();
    const QSize size = content();
    // The starting point: the list covers the whole content, and the end of the test must come
    // back to exactly this frame.
    EXPECT_EQ(listFrame(), QRect(QPoint(0, 0), size));
    EXPECT_FALSE(panelShown());

    window.toggleTagView();
    EXPECT_TRUE(window.isVisibale());
    EXPECT_TRUE(window.isAnimating());
    // If it were obeyed or queued, the panel would end up folded and isVisibale() would be false
    // below.
    window.toggleTagView();  // ignored while the fold runs
    settle();
    EXPECT_FALSE(window.isAnimating());
    EXPECT_TRUE(window.isVisibale());
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(window.tagListVC()->view()->geometry(), QRect(0, 0, kPanelWidth, size.height()));
    // The list is moved, not narrowed: it starts at 100 and keeps the full width, so its last 100
    // points lie beyond the content's right edge.
    EXPECT_EQ(listFrame(), QRect(kPanelWidth, 0, size.width(), size.height()));
    EXPECT_EQ(window.mainWindow()->focusWidget(), window.tagListVC()->tableView());
    // Geometry does not show whether the panel is painted. The sample lies in the middle of its
    // 100 points, 5 above the bottom, and so also proves that the background reaches down there.
    const QImage drawn = window.contentView()->grab().toImage();
    EXPECT_TRUE(
        pixelIs(drawn, QPoint(50, size.height() - 5), TagListViewController::tableBackgroundColor(), "tag table"));

    // Left in the bookmark table gives the keyboard to the tag list while it is shown.
    window.listTableView()->setFocus();
    window.leftArrowPressedInTableView(window.listTableView());
    EXPECT_EQ(window.mainWindow()->focusWidget(), window.tagListVC()->tableView());

    window.toggleTagView();
    // The flag is down as soon as the toggle is taken, while the panel is still folding.
    EXPECT_FALSE(window.isVisibale());
    settle();
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(listFrame(), QRect(QPoint(0, 0), size));
    EXPECT_EQ(window.mainWindow()->focusWidget(), window.listTableView());
    // With the panel away, Left has nowhere to go and must leave the focus on the table.
    window.leftArrowPressedInTableView(window.listTableView());
    EXPECT_EQ(window.mainWindow()->focusWidget(), window.listTableView());
}

TEST_F(ListWindowTagsTest, ChoicesInThePanelFilterTheListAndTitleTheWindow) {
    // Higher numbers are listed first, so the order is c, b, a, and a filter for x gives b before
    // a.
    data.post(QStringLiteral("a"), 1, {QStringLiteral("x"), QStringLiteral("y")});
    data.post(QStringLiteral("b"), 2, {QStringLiteral("x")});
    data.post(QStringLiteral("c"), 3);
    auto& window = make();
    window.toggleTagView();
    settle();
    QListView* tags = window.tagListVC()->tableView();
    // Clicks the centre of the row's rectangle in the viewport, as a user would, so selection by
    // modifier is the view's own.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QModelIndex index = tags->model()->index(row, 0);
        QTest::mouseClick(tags->viewport(), Qt::LeftButton, modifiers, tags->visualRect(index).center());
    };
    click(2, Qt::NoModifier);  // x
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(window.mainWindow()->windowTitle(), QStringLiteral("x"));
    // Ctrl adds to the choice, and several tags must all match: a has x and y, b has just x. With
    // two tags chosen the title is empty.
    click(3, Qt::ControlModifier);  // and y
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(window.mainWindow()->windowTitle(), QString());
    // A plain click replaces the earlier choice instead of adding to it.
    click(1, Qt::NoModifier);  // untagged
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(window.mainWindow()->windowTitle(), QStringLiteral("Untagged"));
}

TEST_F(ListWindowTagsTest, ARowPillOpensTheBarAndTheBarsPillClosesIt) {
    data.post(QStringLiteral("a"), 1, {QStringLiteral("x")});
    data.post(QStringLiteral("b"), 2, {QStringLiteral("x"), QStringLiteral("y")});
    data.post(QStringLiteral("c"), 3);
    auto& window = make();
    const QSize size = content();

    clickRowPill(QStringLiteral("b"), QStringLiteral("y"));
    // The bar's controller, the filter and the rows are all in place right after the click; only
    // the frames have to wait for settle().
    ASSERT_TRUE(window.filterVC());
    EXPECT_EQ(window.filterVC()->filters(), QStringList{QStringLiteral("y")});
    EXPECT_EQ(window.filterKeys(), QStringList{QStringLiteral("y")});
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(window.mainWindow()->focusWidget(), window.listTableView());
    settle();
    QWidget* bar = window.filterVC()->view();
    EXPECT_EQ(bar->parentWidget(), window.contentView());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, window.mainWindow()->width() + 1, kBarHeight));
    // The list gives up at the bottom what it lost at the top: it starts at 33 and is 33 lower, so
    // it still ends at the content's edge.
    EXPECT_EQ(listFrame(), QRect(0, kBarHeight, size.width(), size.height() - kBarHeight));
    const QImage drawn = window.contentView()->grab().toImage();
    EXPECT_TRUE(pixelIs(drawn, QPoint(4, 4), CVTFilterViewController::backgroundColor(), "filter bar"));
    // The pill's geometry is relative to the bar, and the bar sits at (0, 0), so it can be used
    // for the content's picture unchanged. The sample 3 points in from the left edge keeps clear
    // of the text.
    const QRect pill = window.filterVC()->buttons().front()->geometry();
    EXPECT_TRUE(
        pixelIs(drawn, QPoint(pill.x() + 3, pill.center().y()), CVTFilterViewController::pillColor(), "bar pill"));

    // The only pill takes the whole filter with it, so the controller goes at once while the view
    // is still folding.
    QTest::mouseClick(window.filterVC()->buttons().front(), Qt::LeftButton);
    EXPECT_FALSE(window.filterVC());
    EXPECT_TRUE(window.filterKeys().isEmpty());
    EXPECT_EQ(rowTitles().size(), 3);
    settle();
    EXPECT_EQ(barViews(), 0);
    EXPECT_EQ(listFrame().topLeft(), QPoint(0, 0));
    // A lower limit, not an equality, because a list at full height may reach slightly past the
    // content. bottom() is the last row inside, hence the + 1.
    EXPECT_GE(listFrame().bottom() + 1, size.height());
}

TEST_F(ListWindowTagsTest, ARowPillGoesOnlyAfterItsClickHasBeenDelivered) {
    data.post(QStringLiteral("a"), 1, {QStringLiteral("x")});
    data.post(QStringLiteral("b"), 2);
    make();
    // A QPointer becomes null when its object is deleted, which lets the test tell a hidden pill
    // from a destroyed one.
    QPointer<QAbstractButton> pill = rowPill(QStringLiteral("a"), QStringLiteral("x"));
    ASSERT_TRUE(pill);
    QTest::mouseClick(pill, Qt::LeftButton);  // the click reloads the list and refills the row
    // The pill is still inside its own mouse handling when the list reloads. Deleting it there
    // would leave that code running on a dead object, so it is hidden first and deleted later.
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->isVisible());
    EXPECT_TRUE(rowPill(QStringLiteral("a"), QStringLiteral("x")));
    // Nothing has run the event loop since the click; this delivers the postponed deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pill);
}

// Fold requests that meet a running fold: each waits its turn, and the window ends in the state
// of the last request, never with a toggle under way, a bar up but never shown, or the list out of
// place.
TEST_F(ListWindowTagsTest, FoldsAskedForDuringAnotherFoldEndInPlace) {
    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    const struct {
        const char* name;
        // Gets the fixture for its helpers and the window for direct calls. Where no settle()
        // stands between two steps, the second one meets the fold of the first.
        std::function<void(ListWindowTagsTest&, ListWindowController&)> steps;
        bool panel;
        int pills;  // -1: no bar
        // Separate from the pills, since a filter can be active without a bar: a choice in the tag
        // list leaves y filtering and no pill.
        QStringList keys;
    } cases[] = {
        {"Ctrl-T while the bar unfolds",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             // The toggle drops the filter along with the bar, so the panel ends up alone with no
             // keys.
             w.toggleTagView();
         },
         true,
         -1,
         {}},
        {"a row pill clicked while the panel folds away",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             w.toggleTagView();
             // Lets the panel unfold completely, so that the next toggle is accepted and the pill
             // click meets the fold that puts it away.
             t.settle();
             w.toggleTagView();
             t.clickRowPill(u"a"_s, x);
         },
         false,
         1,
         {x}},
        {"a row pill clicked while the panel unfolds after the bar is ignored",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             t.settle();
             w.toggleTagView();
             // Unlike the other cases, this request is dropped rather than carried out later:
             // neither y nor a bar may be there at the end.
             t.clickRowPill(u"a"_s, y);
         },
         true,
         -1,
         {}},
        {"the close button during the unfold",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             // The close button is clicked before the bar has finished unfolding; its view must
             // still be folded away rather than left behind.
             QTest::mouseClick(w.filterVC()->closeBtn(), Qt::LeftButton);
         },
         false,
         -1,
         {}},
        {"the last pill clicked during the unfold",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             QTest::mouseClick(w.filterVC()->buttons().front(), Qt::LeftButton);
         },
         false,
         -1,
         {}},
        {"a tag-list choice during the unfold",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             // Replaces the bar's filter instead of adding to it: x goes, y stays as the sole key,
             // and the bar has to fold.
             w.tagListViewControllerDidSelectTags({y});
         },
         false,
         -1,
         {y}},
        {"Ctrl-T while the bar folds away",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             t.settle();
             w.filterViewControllerDidCloseFilter();
             w.toggleTagView();
         },
         true,
         -1,
         {}},
        {"a new bar while the old one folds away",
         [&](ListWindowTagsTest& t, ListWindowController& w) {
             t.clickRowPill(u"a"_s, x);
             t.settle();
             w.filterViewControllerDidCloseFilter();
             // For a while two bars are involved, the old one leaving and the new one waiting, so
             // barViews() must come down to exactly 1.
             t.clickRowPill(u"a"_s, y);
         },
         false,
         1,
         {y}},
    };
    for (const auto& c : cases) {
        // Adds the case's name to each failure in this round, including those inside the helpers.
        SCOPED_TRACE(c.name);
        data.post(QStringLiteral("a"), 1, {x, y});
        ListWindowController& window = make();
        const QSize size = content();
        c.steps(*this, window);
        settle();
        EXPECT_FALSE(window.isAnimating());
        EXPECT_EQ(window.isVisibale(), c.panel);
        EXPECT_EQ(panelShown(), c.panel);
        EXPECT_EQ(window.filterKeys(), c.keys);
        // The bar moves the list down by 33 and the panel moves it right by 100; no case ends with
        // both.
        const int top = c.pills > 0 ? kBarHeight : 0;
        EXPECT_EQ(listFrame().topLeft(), QPoint(c.panel ? kPanelWidth : 0, top));
        EXPECT_GE(listFrame().bottom() + 1, size.height());
        // A list at full height is the content's height + 2, so an overhang of up to 2 points is
        // in order. More would mean that a fold had left it out of place.
        EXPECT_LE(listFrame().bottom() + 1, size.height() + 2);
        if (c.pills < 0) {
            EXPECT_FALSE(window.filterVC());
            EXPECT_EQ(barViews(), 0);
        } else {
            ASSERT_TRUE(window.filterVC());
            EXPECT_EQ(int(window.filterVC()->buttons().size()), c.pills);
            EXPECT_TRUE(window.filterVC()->view()->isVisible());
            EXPECT_EQ(barViews(), 1);
        }
        // Has to happen while this window still exists, because the next one starts from the same
        // program-wide fold state.
        foldAway();
        // make() would build the new window before the assignment destroyed the old one; resetting
        // first keeps two windows from sharing the fold state.
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Empties the store, so that the next round's "a" is the sole bookmark with that title and
        // rowOf() finds the right one.
        for (const auto& post : data.store->fetchAllRecords(kPostEntity)) data.store->deleteRecord(post.get());
    }
}

TEST_F(ListWindowTagsTest, TheBarsPillsAndTheFilterAlwaysAgree) {
    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    data.post(QStringLiteral("a"), 1, {x, y});
    auto& window = make();
    // x chosen in the tag list, then its pill clicked in a row: the pill shows and x filters.
    window.tagListViewControllerDidSelectTags({x});
    // x already filters, but there is no bar yet. The click must bring up its pill without losing
    // x from the filter.
    clickRowPill(u"a"_s, x);
    settle();
    // Each tag has a pill exactly when it is a filter key. It dereferences filterVC(), so callers
    // assert that first.
    const auto agree = [&] {
        for (const QString& title : {x, y})
            EXPECT_EQ(window.filterVC()->filters().contains(title), window.filterKeys().contains(title))
                << title.toStdString();
    };
    ASSERT_TRUE(window.filterVC());
    agree();
    // Checked after each click and without waiting for folds, because pills and keys have to match
    // in between as well. x stays in the filter throughout, so the bar never closes.
    for (int n = 0; n < 3; ++n) {
        clickRowPill(u"a"_s, y);
        ASSERT_TRUE(window.filterVC());
        agree();
    }
    EXPECT_EQ(window.filterVC()->filters(), (QStringList{x, y}));
}

TEST_F(ListWindowTagsTest, NarrowingTheWindowReflowsTheBarAndTheListFollowsIt) {
    const QStringList tags{u"first-long-tag"_s, u"second-long-tag"_s, u"third-long-tag"_s, u"fourth-long-tag"_s,
                           u"fifth-long-tag"_s};
    data.post(QStringLiteral("a"), 1, tags);
    // Starts wide, so that the five long pills need fewer rows than they will at 375.
    auto& window = make(900);
    for (const QString& tag : tags) clickRowPill(u"a"_s, tag);
    settle();
    ASSERT_TRUE(window.filterVC());
    const int wideRows = window.filterVC()->floor();
    window.mainWindow()->resize(375, 640);
    // The pills are not laid out anew within resize(), so the test waits for the row count to
    // rise.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.filterVC()->floor() > wideRows; }, 2000));
    QCoreApplication::processEvents();
    QWidget* bar = window.filterVC()->view();
    EXPECT_EQ(bar->width(), window.mainWindow()->width() + 1);
    // 33 for one row and 25 for each further one: two rows make 58, three make 83.
    EXPECT_EQ(bar->height(), kBarHeight + 25 * (window.filterVC()->floor() - 1));
    for (const HNRoundButton* pill : window.filterVC()->buttons()) {
        EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(pill->geometry())) << pill->text().toStdString();
    }
    // The list starts on the pixel row right after the bar's last one and, under a bar, ends
    // exactly at the content's edge without an overhang.
    EXPECT_EQ(listFrame().top(), bar->geometry().bottom() + 1);
    EXPECT_EQ(listFrame().bottom() + 1, content().height());
    EXPECT_EQ(listFrame().width(), content().width());
}

TEST_F(ListWindowTagsTest, ASyncReloadsTheTagListAndKeepsTheFilters) {
    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    data.post(QStringLiteral("a"), 1, {x, y});
    data.post(QStringLiteral("b"), 2, {x});
    auto& window = make();
    QListView* tags = window.tagListVC()->tableView();
    // Selects through the model, since the panel is not in the window; the selection alone sets
    // the filter. Row 2 is the first tag, after two fixed rows.
    tags->selectionModel()->select(tags->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);  // x
    ASSERT_EQ(window.filterKeys(), QStringList{x});
    clickRowPill(u"a"_s, y);
    settle();
    ASSERT_TRUE(window.filterVC());

    data.post(QStringLiteral("c"), 3, {QStringLiteral("new")});
    window.reloadData();
    // Two fixed rows plus x, y and the new tag. The new bookmark itself stays out of the rows, as
    // it has neither x nor y.
    EXPECT_EQ(int(window.tagListVC()->items().size()), 5);
    EXPECT_TRUE(window.filterVC());
    EXPECT_EQ(window.filterKeys(), (QStringList{x, y}));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("a")});
    // The title follows the tag list's choice, which is still x alone; y came from a row pill and
    // does not count towards it.
    EXPECT_EQ(window.mainWindow()->windowTitle(), x);
}

TEST_F(ListWindowTagsTest, ABookmarkNoLongerListedLeavesNothingSelected) {
    data.post(QStringLiteral("tagged"), 2, {QStringLiteral("x")});
    data.post(QStringLiteral("plain"), 1);
    auto& window = make();
    int edits = 0;
    QObject::connect(&window, &ListWindow::editPostRequested, [&](const std::shared_ptr<Post>&) { ++edits; });
    window.listTableView()->selectRow(rowOf(u"plain"_s));
    // The filter removes the selected bookmark from the list. The selection must be dropped, not
    // passed to "tagged", which moves into view.
    window.tagListViewControllerDidSelectTags({QStringLiteral("x")});
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("tagged")});
    EXPECT_EQ(window.listTableView()->selectedRow(), -1);
    EXPECT_FALSE(window.selectedPost());
    // Called directly, because with no selected post the request has nothing to carry; it must be
    // left out rather than sent with null.
    window.blankPressedInTableView(window.listTableView());
    EXPECT_EQ(edits, 0);
}

TEST_F(ListWindowTagsTest, ADeletedBookmarkLeavesItsRowNumberSelected) {
    // Higher numbers come first, so the rows are p3, p2, p1, p0 and row 1 is p2.
    for (int n = 0; n < 4; ++n) data.post(QStringLiteral("p%1").arg(n), n);
    auto& window = make();
    window.listTableView()->selectRow(1);
    // Holding the pointer keeps the object alive while its record is deleted.
    const std::shared_ptr<Post> gone = window.selectedPost();
    ASSERT_TRUE(gone);
    data.store->deleteRecord(gone.get());
    window.reloadData();
    EXPECT_EQ(window.listTableView()->selectedRow(), 1);
    // After the deletion the rows are p3, p1, p0: the selection keeps its number, 1, and so passes
    // to p1.
    EXPECT_EQ(window.selectedPost()->title(), QStringLiteral("p1"));
}

TEST_F(ListWindowTagsTest, TheBannerSitsUnderTheBarAndItsAddAsksForTheUrlWithoutStoringAPost) {
    auto& window = make();
    const QString url = QStringLiteral("https://example.org/from-the-clipboard");
    QSignalSpy asked(&window, &ListWindow::addUrlRequested);
    window.addPasteboardUrl(url);
    CVTAddPostFloatViewController* banner = window.floatVC();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->view()->parentWidget(), window.contentView());
    // No filter bar is open in this test, so the banner starts at the very top and spans the
    // content's width.
    EXPECT_EQ(banner->view()->geometry(), QRect(0, 0, content().width(), CVTAddPostFloatViewController::kHeight));
    const QImage drawn = window.contentView()->grab().toImage();
    EXPECT_TRUE(pixelIs(drawn, QPoint(3, 3), CVTAddPostFloatViewController::backgroundColor(), "banner"));

    QTest::mouseClick(banner->addBtn(), Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    // The first argument of the first emission. The window just passes the URL on, and the two
    // store checks below prove that it saves nothing itself.
    EXPECT_EQ(asked.front().front().toString(), url);
    EXPECT_FALSE(window.floatVC());
    EXPECT_FALSE(Post::findByUrl(*data.store, url));
    EXPECT_TRUE(data.store->fetchAllRecords(kPostEntity).empty());

    // A new URL shows a new banner, which goes by itself.
    window.addPasteboardUrl(QStringLiteral("https://example.org/second"));
    ASSERT_TRUE(window.floatVC());
    // The fixture's banner lasts 150 ms; the 2 seconds are merely the limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.floatVC(); }, 2000));
}

}  // namespace
