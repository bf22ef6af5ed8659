/*
 * Drives the list window over a real store and checks its rows, search, tag filters, selection,
 * cells and row heights. Tests add bookmarks with small numbers as times, which fix the order
 * because the newest comes first, then build the controller and read the result from its items or
 * its table. Changes to the store after that point reach the rows through a reload or refresh
 * call, while search and tag choices take effect at once.
 */
#include "ListTestStore.h"

#include "listwindow/CVTListTableCellView.h"
#include "listwindow/ListWindowController.h"
#include "platform/UserDefaults.h"
#include "store/CVTDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// Reads the titles from the controller's items, not from cells, so rows out of view count too. A
// missing title becomes an empty string, which keeps list positions equal to row numbers. Each
// row's bookmark must still exist, because the pointer is used unchecked.
QStringList rowTitles(const ListWindowController& list) {
    QStringList titles;
    for (std::size_t row = 0; row < list.items().size(); ++row)
        titles.append(list.items().post(row)->title().value_or(QString()));
    return titles;
}

class ListWindowControllerTest : public ::testing::Test {
protected:
    // The setting outlives a test, and the row height test ends with it switched on. Each test
    // therefore sets it before building its window.
    void SetUp() override { CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, false); }
    ListTestStore data;
};

TEST_F(ListWindowControllerTest, AnEmptyStoreTurnsTheIndicatorUntilTheFirstReload) {
    ListWindowController list(data);
    list.show();
    // isVisible is true only when the parents are visible too, so the window has to be shown
    // first.
    EXPECT_TRUE(list.indicator()->isVisible());
    list.reloadData();
    EXPECT_FALSE(list.indicator()->isVisible());
    EXPECT_EQ(list.listTableView()->numberOfRows(), 0);
}

TEST_F(ListWindowControllerTest, ShowsNewestFirstWithCellsOnlyForTheRowsInView) {
    // The number is also the time, so bookmark 1999 is row 0 and bookmark 0 is row 1999. Every
    // bookmark has one of seven shared tags, which makes all rows 75 high.
    for (int n = 0; n < 2000; ++n)
        data.post(QStringLiteral("Bookmark %1").arg(n), n, {QStringLiteral("t%1").arg(n % 7)});
    ListWindowController list(data);
    list.mainWindow()->resize(375, 600);
    list.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.items().size(), 2000u);
    EXPECT_EQ(list.items().post(0)->title(), QStringLiteral("Bookmark 1999"));
    const int firstCells = list.listTableView()->createdCellCount();
    EXPECT_GT(firstCells, 0);
    // 540 / 75 = 7.2, so eight rows show at the top of the list and the limit leaves some room.
    EXPECT_LE(firstCells, 10);  // 540 points of 75-point rows
    QScrollBar* bar = list.listTableView()->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += 997) bar->setValue(value);
    bar->setValue(bar->maximum());
    // Scrolling must reuse cells. If every row that came into view made a new one, the count would
    // soon pass this limit; the 2 allows for rows cut at both edges.
    EXPECT_LE(list.listTableView()->createdCellCount(), firstCells + 2);
    const auto [first, last] = list.listTableView()->visibleRows();
    EXPECT_EQ(last, 1999);
    auto* cell = static_cast<CVTListTableCellView*>(list.listTableView()->cellForRow(last));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("Bookmark 0"));
    // Row 0 is far out of view by now and has no cell.
    EXPECT_FALSE(list.listTableView()->cellForRow(0));
    EXPECT_LT(first, last);
}

TEST_F(ListWindowControllerTest, ARowWhoseBookmarkWasDeletedShowsNothingUntilTheReload) {
    data.post(QStringLiteral("kept"), 2);
    auto gone = data.post(QStringLiteral("deleted by a merge"), 1);
    ListWindowController list(data);
    list.show();
    QCoreApplication::processEvents();
    data.store->deleteRecord(gone.get());
    list.refreshVisiableRows();
    auto* cell = static_cast<CVTListTableCellView*>(list.listTableView()->cellForRow(1));
    // The row and its cell remain after the delete, since the list still holds two items. Only the
    // content goes, and selecting the row yields no bookmark.
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->titleLabel()->text().isEmpty());
    EXPECT_FALSE(list.selectedPost());
    list.listTableView()->selectRow(1);
    EXPECT_FALSE(list.selectedPost());
}

TEST_F(ListWindowControllerTest, TypingInTheSearchFieldSearchesAtOnce) {
    data.post(QStringLiteral("Coffee notes"), 1);
    data.post(QStringLiteral("Tea"), 2);
    data.post(QStringLiteral("50% off"), 3);
    ListWindowController list(data);
    list.show();
    QTest::keyClicks(list.searchField(), QStringLiteral("COF"));
    // No reload and no event loop run stands between the keys and this check, so the search
    // happens while the key is handled. "COF" finding "Coffee" shows that case is ignored.
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("Coffee notes")});
    EXPECT_TRUE(list.isSearching());
    list.searchField()->clear();
    QTest::keyClicks(list.searchField(), QStringLiteral("%"));
    // The percent sign must be taken literally. As a wildcard in a LIKE pattern it would match all
    // three titles.
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("50% off")});
    QTest::keyClick(list.searchField(), Qt::Key_Backspace);
    // Backspace empties the field, which ends the search and brings back all rows in time order 3,
    // 2, 1.
    EXPECT_FALSE(list.isSearching());
    EXPECT_EQ(rowTitles(list),
              (QStringList{QStringLiteral("50% off"), QStringLiteral("Tea"), QStringLiteral("Coffee notes")}));
}

TEST_F(ListWindowControllerTest, TagChoicesSetTheBaseRequestAndFilter) {
    data.post(QStringLiteral("a"), 1, {QStringLiteral("x"), QStringLiteral("y")});
    data.post(QStringLiteral("b"), 2, {QStringLiteral("x")});
    data.post(QStringLiteral("c"), 3);
    ListWindowController list(data);
    list.tagListViewControllerDidSelectNoTag();
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("c")});
    EXPECT_EQ(list.mainWindow()->windowTitle(), QStringLiteral("Untagged"));
    list.tagListViewControllerDidSelectTags({QStringLiteral("x")});
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(list.mainWindow()->windowTitle(), QStringLiteral("x"));
    list.tagListViewControllerDidSelectTags({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("nope")});
    // A bookmark must have all the chosen tags that exist, so only "a", with both x and y,
    // remains. The unknown "nope" is dropped; if it were required, no row would be left.
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("a")});
    // The title names a tag only when a single one is chosen.
    EXPECT_EQ(list.mainWindow()->windowTitle(), QString());
    list.tagListViewControllerDidSelectAll();
    EXPECT_EQ(rowTitles(list).size(), 3);
}

TEST_F(ListWindowControllerTest, TheSelectionFollowsItsBookmarkAcrossReloads) {
    for (int n = 0; n < 8; ++n) data.post(QStringLiteral("p%1").arg(n), n);
    ListWindowController list(data);
    list.show();
    list.listTableView()->selectRow(2);
    // Times 0 to 7 put p7 in row 0, so row 2 holds p5.
    ASSERT_EQ(list.selectedPost()->title(), QStringLiteral("p5"));
    // A sync brings two newer bookmarks: the rows shift, the selection stays on p5.
    data.post(QStringLiteral("new1"), 100);
    data.post(QStringLiteral("new2"), 101);
    list.reloadData();
    EXPECT_EQ(list.listTableView()->selectedRow(), 4);
    EXPECT_EQ(list.selectedPost()->title(), QStringLiteral("p5"));
    // The bookmark is gone: the row number is kept.
    data.store->deleteRecord(list.selectedPost().get());
    list.reloadData();
    EXPECT_EQ(list.listTableView()->selectedRow(), 4);
    // Before the delete the rows were new2, new1, p7, p6, p5, p4 and so on. Without p5, p4 moves
    // up into row 4.
    EXPECT_EQ(list.selectedPost()->title(), QStringLiteral("p4"));
    // Too few rows left for that number: nothing is selected.
    list.searchBykeyWord(QStringLiteral("new"));
    // The search leaves only new2 and new1, rows 0 and 1, and p4 is not among them.
    EXPECT_EQ(list.listTableView()->selectedRow(), -1);
    EXPECT_FALSE(list.selectedPost());
}

TEST_F(ListWindowControllerTest, DownInTheSearchFieldSelectsTheTopmostVisibleRow) {
    data.post(QStringLiteral("one"), 1);
    data.post(QStringLiteral("two"), 2);
    ListWindowController list(data);
    list.showAndCenter();
    list.searchField()->setFocus();
    QTest::keyClick(list.searchField(), Qt::Key_Down);
    // The list has not been scrolled, so the topmost visible row is row 0.
    EXPECT_EQ(list.listTableView()->selectedRow(), 0);
}

TEST_F(ListWindowControllerTest, RowHeightsFollowTagsTheShowUrlSettingAndRepositories) {
    data.post(QStringLiteral("tagged"), 4, {QStringLiteral("x")});
    data.post(QStringLiteral("bare"), 3);
    auto repoTagged = data.post(QStringLiteral("repo tagged"), 2, {QStringLiteral("x")});
    auto repoBare = data.post(QStringLiteral("repo bare"), 1);
    for (const auto& post : {repoTagged, repoBare}) {
        auto repo = Repo::insert(*data.store);
        repo->setUser(data.user.get());
        repo->addPostsObject(post.get());
    }
    ListWindowController list(data);
    const struct {
        bool showUrl;
        // Without the host line a bare row is 50, and a tag or a repository adds 25 each: 50 + 25
        // + 25 = 100. With it a bare row is 75, a tag adds 15 and a repository still 25: 75 + 15 +
        // 25 = 115.
        std::vector<int> heights;  // tagged, bare, repo tagged, repo bare
    } rows[] = {{false, {75, 50, 100, 75}}, {true, {90, 75, 115, 100}}};
    for (const auto& row : rows) {
        CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, row.showUrl);
        // The window was built before the setting changed, so the rows have to be refreshed before
        // their heights are read.
        list.refreshCurrentRows();
        std::vector<int> heights;
        for (int r = 0; r < 4; ++r) heights.push_back(list.heightOfRow(r));
        EXPECT_EQ(heights, row.heights) << row.showUrl;
        // bottom() is the last line inside the row, hence the + 1. The span must equal the sum of
        // the heights, 300 without and 380 with the host line, so the table has placed the rows by
        // the new heights and without gaps.
        EXPECT_EQ(list.listTableView()->rectOfRow(3).bottom() + 1 - list.listTableView()->rectOfRow(0).top(),
                  row.heights[0] + row.heights[1] + row.heights[2] + row.heights[3]);
    }
}

}  // namespace
