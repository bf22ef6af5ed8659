/*
 * Shows a real tag list over a test store and checks that its rows, its selection and the calls to
 * its delegate agree. A test fills the store, acts through clicks, keys, the selection model or a
 * reload, and then compares the whole list of reports gathered so far. Since that comparison is
 * exact, a report too many fails just like a missing one. Tests that are about a later step clear
 * the reports after their opening clicks.
 */
#include "ListTestStore.h"

#include "listwindow/CVTTagRowView.h"
#include "listwindow/TagListViewController.h"
#include "listwindow/TagListViewControllerDelegate.h"
#include "platform/StringTable.h"

#include <QImage>
#include <QListView>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// Looked up when a test runs: the string table is read once, after the resources are in.
QString allName() { return StringTable::text("Tag_All"); }
QString noTagName() { return StringTable::text("Tag_NO_Tag"); }

// Turns each delegate call into one string, in call order, so a whole history fits in one
// comparison: choosing a and b together adds "tags a,b".
class Recorder : public TagListViewControllerDelegate {
public:
    QStringList reports;
    void tagListViewControllerDidSelectAll(TagListViewController*) override { reports << u"all"_s; }
    void tagListViewControllerDidSelectNoTag(TagListViewController*) override { reports << u"untagged"_s; }
    void tagListViewControllerDidSelectTags(TagListViewController*, const QStringList& titles) override {
        reports << u"tags "_s + titles.join(u',');
    }
};

// The order of the fields matters. They are destroyed from last to first, so the controller goes
// before the recorder and the store it was given.
struct TagList {
    ListTestStore data;
    Recorder recorder;
    std::unique_ptr<TagListViewController> list;

    explicit TagList(const QStringList& tags = {}) {
        for (const QString& title : tags) data.tag(title);
        // The tags are already in the store here, so the first load shows them without a reload.
        list = std::make_unique<TagListViewController>(*data.store);
        list->setDelegate(&recorder);
        list->view()->resize(100, 400);
        list->view()->show();
        // Clicks are aimed at row positions, so the window must be on screen before a test goes
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list->view()));
    }
    // With the delegate taken away first, nothing more is recorded while the list is being
    // destroyed.
    ~TagList() { list->setDelegate(nullptr); }

    QStringList names() const {
        QStringList result;
        for (const TagListItem& item : list->items()) result << item.name();
        return result;
    }
    // Gives the first row of that name, or -1 if there is none. A tag titled like a fixed row is
    // hidden behind that row here, so such a tag has to be reached by number.
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QListView* table = list->tableView();
        const QModelIndex index = table->model()->index(rowOf(name), 0);
        // visualRect is in viewport coordinates, so a row scrolled out of sight would put the
        // click outside the viewport.
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(index).center());
    }
    QStringList selected() const {
        QStringList result;
        for (const int row : list->selectedRows()) result << names()[row];
        return result;
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(list->tableView(), Qt::Key(qtKey), modifiers);
    }
};

// The tags go in unsorted, so the expected order has to come from the list. Showing a fresh list
// neither selects a row nor reports anything.
TEST(TagListViewControllerTest, FixedRowsThenTagsByTitleWithoutCase) {
    const QString kAll = allName(), kNoTag = noTagName();
    TagList t({u"beta"_s, u"Alpha"_s, u"alpha2"_s});
    EXPECT_EQ(t.names(), QStringList({kAll, kNoTag, u"Alpha"_s, u"alpha2"_s, u"beta"_s}));
    EXPECT_EQ(t.list->items()[0].kind, TagListItem::Kind::All);
    EXPECT_EQ(t.list->items()[1].kind, TagListItem::Kind::NoTag);
    EXPECT_TRUE(t.selected().isEmpty());
    EXPECT_TRUE(t.recorder.reports.isEmpty());
}

// With only two rows, Ctrl+Down from no selection lands on the last one and Ctrl+Up on the first.
// Each move adds one report.
TEST(TagListViewControllerTest, AnEmptyStoreGivesTheTwoFixedRows) {
    const QString kAll = allName(), kNoTag = noTagName();
    TagList t;
    EXPECT_EQ(t.names(), QStringList({kAll, kNoTag}));
    t.key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(t.selected(), QStringList({kNoTag}));
    t.key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(t.selected(), QStringList({kAll}));
    EXPECT_EQ(t.recorder.reports, QStringList({u"untagged"_s, u"all"_s}));
}

TEST(TagListViewControllerTest, ClearingTheSelectionReportsAll) {
    TagList t({u"news"_s});
    t.click(u"news"_s);
    // Ctrl toggles the one selected row off. An empty selection is reported as "all" although the
    // row for all is not selected.
    t.click(u"news"_s, Qt::ControlModifier);
    EXPECT_TRUE(t.selected().isEmpty());
    EXPECT_EQ(t.recorder.reports, QStringList({u"tags news"_s, u"all"_s}));
}

// A fixed row never shares the selection with another row. Ctrl-clicking a after the all row drops
// that row and reports "tags a". Ctrl-clicking one fixed row after the other leaves nothing
// selected, which is reported as "all" once more. The Shift range covers rows 0 to 3, keeps only a
// and b, and still makes a single report, so the correction of the selection must not be reported
// by itself.
TEST(TagListViewControllerTest, SeveralRowsAreTagsOnlyAndEachChangeIsReportedOnce) {
    const QString kAll = allName(), kNoTag = noTagName();
    const struct {
        const char* name;
        std::vector<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        QStringList selected;
        QStringList reports;
    } cases[] = {
        {"all, then two tags",
         {{kAll, Qt::NoModifier}, {u"a"_s, Qt::ControlModifier}, {u"b"_s, Qt::ControlModifier}},
         {u"a"_s, u"b"_s},
         {u"all"_s, u"tags a"_s, u"tags a,b"_s}},
        {"both fixed rows", {{kAll, Qt::NoModifier}, {kNoTag, Qt::ControlModifier}}, {}, {u"all"_s, u"all"_s}},
        {"a range over the fixed rows",
         {{kAll, Qt::NoModifier}, {u"b"_s, Qt::ShiftModifier}},
         {u"a"_s, u"b"_s},
         {u"all"_s, u"tags a,b"_s}},
        {"untagged after tags",
         {{u"a"_s, Qt::NoModifier}, {u"c"_s, Qt::ControlModifier}, {kNoTag, Qt::NoModifier}},
         {kNoTag},
         {u"tags a"_s, u"tags a,c"_s, u"untagged"_s}},
    };
    for (const auto& c : cases) {
        // A new list for each case keeps selection and reports from carrying over.
        TagList t({u"a"_s, u"b"_s, u"c"_s});
        for (const auto& [row, modifiers] : c.clicks) t.click(row, modifiers);
        EXPECT_EQ(t.selected(), c.selected) << c.name;
        EXPECT_EQ(t.recorder.reports, c.reports) << c.name;
    }
}

TEST(TagListViewControllerTest, AReloadKeepsTheSelectedTagsAndReportsNothing) {
    TagList t({u"m"_s, u"p"_s, u"x"_s});
    t.click(u"m"_s);
    t.click(u"x"_s, Qt::ControlModifier);
    t.recorder.reports.clear();
    // Before this m, p and x are rows 2, 3 and 4; afterwards a takes row 2 and they become 3, 4
    // and 5. A selection kept by row number would now mean a and p.
    t.data.tag(u"a"_s);  // sorts before both
    t.list->reload();
    EXPECT_EQ(t.rowOf(u"m"_s), 3);
    EXPECT_EQ(t.selected(), QStringList({u"m"_s, u"x"_s}));
    EXPECT_TRUE(t.recorder.reports.isEmpty());
    // A background reload between clicks keeps the user's choice for the next click.
    t.click(u"p"_s, Qt::ControlModifier);
    // The clicks came in the order m, x, p, but titles are reported in row order.
    EXPECT_EQ(t.recorder.reports, QStringList({u"tags m,p,x"_s}));
}

TEST(TagListViewControllerTest, AReloadWithNothingOrAFixedRowSelectedReportsNothing) {
    const QString kAll = allName(), kNoTag = noTagName();
    // The empty string stands for the round in which no row is clicked.
    for (const QString& fixed : {QString(), kAll, kNoTag}) {
        TagList t({u"a"_s});
        if (!fixed.isEmpty()) t.click(fixed);
        t.recorder.reports.clear();
        t.data.tag(u"b"_s);
        t.list->reload();
        EXPECT_EQ(t.selected(), fixed.isEmpty() ? QStringList() : QStringList({fixed}));
        EXPECT_TRUE(t.recorder.reports.isEmpty()) << fixed.toStdString();
    }
}

TEST(TagListViewControllerTest, ATagGoneInAReloadIsReported) {
    const QString kAll = allName(), kNoTag = noTagName();
    {
        // The only chosen tag is gone: "all" is selected and reported, not the tag now in its row.
        TagList t({u"a"_s, u"gone"_s, u"z"_s});
        // The rows are a at 2, gone at 3 and z at 4. Once gone is deleted z moves up to row 3, so
        // keeping the row number would silently choose z.
        t.click(u"gone"_s);
        t.recorder.reports.clear();
        // Asking for a title that is already in the store has to yield the existing record, or the
        // deletion would miss the tag shown in the list.
        t.data.store->deleteRecord(t.data.tag(u"gone"_s).get());
        t.list->reload();
        EXPECT_EQ(t.selected(), QStringList({kAll}));
        EXPECT_EQ(t.recorder.reports, QStringList({u"all"_s}));
    }
    {
        // One of two is gone: the other is what is chosen now.
        TagList t({u"a"_s, u"gone"_s, u"z"_s});
        t.click(u"gone"_s);
        t.click(u"z"_s, Qt::ControlModifier);
        t.recorder.reports.clear();
        t.data.store->deleteRecord(t.data.tag(u"gone"_s).get());
        t.list->reload();
        EXPECT_EQ(t.selected(), QStringList({u"z"_s}));
        // The selection has shrunk without a click, so the delegate must hear of it, and just
        // once.
        EXPECT_EQ(t.recorder.reports, QStringList({u"tags z"_s}));
    }
}

// Rows are told apart by kind, not by title. Otherwise this tag would act as the fixed row whose
// name it bears.
TEST(TagListViewControllerTest, ATagTitledLikeAFixedRowStaysATag) {
    const QString kAll = allName(), kNoTag = noTagName();
    TagList t({kAll, kNoTag});
    ASSERT_EQ(t.list->items().size(), 4u);
    const int tagRow = t.list->items()[2].kind == TagListItem::Kind::Tag ? 2 : -1;
    ASSERT_EQ(tagRow, 2);
    // Selected by number, because a search by name would find the fixed row first.
    t.list->tableView()->selectionModel()->select(t.list->tableView()->model()->index(2, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    // Which of the two titles sorts first depends on the string table, so it is read from the
    // item.
    const QString title = t.list->items()[2].title;
    EXPECT_EQ(t.recorder.reports, QStringList({u"tags "_s + title}));
    t.recorder.reports.clear();
    t.data.tag(u"zz"_s);
    t.list->reload();
    // Row 2 stays selected rather than the fixed row of the same name. This needs the added tag to
    // sort after it.
    EXPECT_EQ(t.list->selectedRows(), std::vector<int>({2}));
    EXPECT_TRUE(t.recorder.reports.isEmpty());
}

TEST(TagListViewControllerTest, TenThousandTagsAreDrawnWithoutAWidgetPerRow) {
    ListTestStore data;
    // Padding to five digits makes title order equal to number order, so tag09999 is the last tag,
    // at row 2 + 9999 = 10001.
    for (int i = 0; i < 10000; ++i) data.tag(QStringLiteral("tag%1").arg(i, 5, 10, QLatin1Char('0')));
    TagListViewController list(*data.store);
    Recorder recorder;
    list.setDelegate(&recorder);
    list.view()->resize(100, 400);
    list.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.view()));
    EXPECT_EQ(list.items().size(), 10002u);
    // The search goes through all descendants, so one widget per row would give thousands. The
    // limit leaves room for a few helpers.
    EXPECT_LT(list.tableView()->viewport()->findChildren<QWidget*>().size(), 5);
    list.moveToBottomPressedInTableView();
    EXPECT_EQ(recorder.reports, QStringList({u"tags tag09999"_s}));
    // Moving to the bottom must also scroll there, not just select the row.
    EXPECT_TRUE(list.tableView()->viewport()->rect().intersects(
        list.tableView()->visualRect(list.tableView()->model()->index(10001, 0))));
    list.reload();
    EXPECT_EQ(list.selectedRows(), std::vector<int>({10001}));
    // The recorder was declared after the list and is destroyed before it, so the list must let go
    // of it here.
    list.setDelegate(nullptr);
}

TEST(TagListViewControllerTest, RowsAreDrawnInTheirColoursAndNamesArePlainText) {
    TagList t({u"<b>bold</b>"_s, u"plain"_s});
    t.click(u"plain"_s);
    QListView* table = t.list->tableView();
    const QImage image = table->viewport()->grab().toImage();
    const QRect selected = table->visualRect(table->model()->index(t.rowOf(u"plain"_s), 0));
    const QRect other = table->visualRect(table->model()->index(t.rowOf(u"<b>bold</b>"_s), 0));
    EXPECT_EQ(selected.height(), 30);
    // Pixels just inside the row's corners are clear of the name, so they show the plain fill over
    // its full width and height.
    EXPECT_EQ(QColor(image.pixel(1, selected.top() + 1)), CVTTagRowView::selectionColor());
    EXPECT_EQ(QColor(image.pixel(selected.right() - 1, selected.bottom() - 1)), CVTTagRowView::selectionColor());
    EXPECT_EQ(QColor(image.pixel(1, other.top() + 1)), TagListViewController::tableBackgroundColor());
    // Four rows do not fill a view 400 high, so this pixel lies below the last row.
    EXPECT_EQ(QColor(image.pixel(1, image.height() - 2)), TagListViewController::tableBackgroundColor());
    // Lightness runs from 0 to 255. The background is darker than 180, so pixels above that belong
    // to the text.
    int light = 0;
    for (int x = other.left(); x <= other.right(); ++x)
        for (int y = other.top(); y <= other.bottom(); ++y)
            if (QColor(image.pixel(x, y)).lightness() > 180) ++light;
    EXPECT_GT(light, 10);  // the name is drawn
    // The tooltip reads as the title itself.
    QTextDocument tooltip;
    // The tooltip is parsed as HTML here. A title put in unescaped would lose its tags and read
    // just "bold".
    tooltip.setHtml(table->model()->index(t.rowOf(u"<b>bold</b>"_s), 0).data(Qt::ToolTipRole).toString());
    EXPECT_EQ(tooltip.toPlainText(), QStringLiteral("<b>bold</b>"));
}

}  // namespace
