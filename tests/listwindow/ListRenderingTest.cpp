/*
 * Grabs list cells and the table's viewport into images and checks chosen pixels and text areas
 * against fixed colours. The fixture turns the host line on, stores two bookmarks, builds a window
 * over them and lets events run, so a test starts from a list that is already laid out. Tests find
 * a part by mapping its widget rectangle into the grabbed widget, then pass image, place and
 * colours to the pixel checks. They rely on row 0 being the unread, tagged bookmark and row 1 the
 * read one.
 */
#include "ListTestStore.h"

#include "controls/HNRoundButton.h"
#include "listwindow/CVTListTableCellView.h"
#include "listwindow/CVTTableView.h"
#include "listwindow/ListWindowController.h"
#include "platform/UserDefaults.h"
#include "store/CVTDefaults.h"
#include "support/PixelCheck.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace corvat;
using corvat::test::ListTestStore;
using corvat::test::pixelIs;
using corvat::test::textIs;

namespace {

const QColor kRow(52, 73, 94);
// Equal to kSeparator, so on a selected row the bottom line has the colour of the background above
// it.
const QColor kSelected(44, 62, 80);
const QColor kSeparator(44, 62, 80);
const QColor kUnread(52, 152, 219);
const QColor kTitle(255, 255, 255);
const QColor kHost(189, 195, 199);
const QColor kPill(22, 160, 133);
const QColor kPillText(236, 240, 241);

// Maps through the parents in between, so a nested part such as a pill in the tag panel also gets
// coordinates that index an image of the cell. The part must be a descendant of the cell, as mapTo
// requires.
QRect inCell(const QWidget* cell, const QWidget* part) { return QRect(part->mapTo(cell, QPoint(0, 0)), part->size()); }

// The list window as the user sees it, with two bookmarks and their host lines shown: the newer
// unread and tagged, the older read and without tags.
class ListRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the window exists, since row heights depend on it. The setting outlives the
        // fixture, which is why TearDown switches it off again.
        CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, true);
        auto unread = data.post(QStringLiteral("MMMM WWWW Heavy Title"), 2, {QStringLiteral("MMMMMM")},
                                QStringLiteral("https://www.example.org/page"));
        unread->setToread(true);
        data.post(QStringLiteral("MMMM read"), 1, {}, QStringLiteral("https://read.example.org/"));
        list = std::make_unique<ListWindowController>(data);
        list->mainWindow()->resize(375, 400);
        list->show();
        list->reloadData();
        QCoreApplication::processEvents();
    }
    void TearDown() override { CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, false); }

    CVTListTableCellView* cell(int row) const {
        // The cast is unchecked. A row out of view has no cell and gives null, so tests assert the
        // pointer before they use it.
        return static_cast<CVTListTableCellView*>(list->listTableView()->cellForRow(row));
    }

    ListTestStore data;
    // Declared after data and so destroyed before it: the controller refers to the store for its
    // whole life.
    std::unique_ptr<ListWindowController> list;
};

TEST_F(ListRenderingTest, ACellDrawsItsPartsInTheirColours) {
    CVTListTableCellView* first = cell(0);
    ASSERT_TRUE(first);
    const QImage image = first->grab().toImage();
    // Equal sizes mean one image pixel for each widget unit. On a scaled screen the image would be
    // larger and the rectangles from inCell would point at the wrong pixels.
    ASSERT_EQ(image.size(), first->size());

    EXPECT_TRUE(pixelIs(image, QPoint(image.width() - 3, 3), kRow, "row background"));
    EXPECT_TRUE(textIs(image, inCell(first, first->titleLabel()), kRow, kTitle, "title text"));
    EXPECT_TRUE(textIs(image, inCell(first, first->urlLabel()), kRow, kHost, "host line text"));

    const QRect mark = inCell(first, first->unreadView());
    ASSERT_FALSE(first->unreadView()->isHidden());
    EXPECT_TRUE(pixelIs(image, mark.center(), kUnread, "unread mark"));
    // Corner radius 3: the corners of its square are the row's, not the mark's.
    EXPECT_TRUE(pixelIs(image, mark.topLeft(), kRow, "unread mark's rounded corner", 40));

    const auto pills = first->tagPanel()->findChildren<HNRoundButton*>();
    ASSERT_EQ(pills.size(), 1);
    const QRect pill = inCell(first, pills.front());
    EXPECT_EQ(pill.height(), 17);
    // Left + 3 lies just outside the text area checked below, which starts at left + 4, so no
    // letter can cover the sampled pixel.
    EXPECT_TRUE(pixelIs(image, QPoint(pill.left() + 3, pill.center().y()), kPill, "tag pill background"));
    EXPECT_TRUE(pixelIs(image, pill.topLeft(), kRow, "tag pill's rounded corner", 40));
    // The margins keep the rounded corners, where the row shows through, out of the text area: a
    // pill 17 high leaves 13 pixel lines.
    EXPECT_TRUE(textIs(image, pill.adjusted(4, 2, -4, -2), kPill, kPillText, "tag pill text"));

    // Pixel lines count from 0, so height - 1 is the last one. The next check, one line higher,
    // proves that the separator is a single pixel thick.
    EXPECT_TRUE(pixelIs(image, QPoint(image.width() / 2, image.height() - 1), kSeparator, "separator line"));
    EXPECT_TRUE(pixelIs(image, QPoint(image.width() - 3, image.height() - 2), kRow, "row just above the separator"));
}

TEST_F(ListRenderingTest, ASelectedRowDrawsTheSelectionAndKeepsItsSeparator) {
    list->listTableView()->selectRow(1);
    QCoreApplication::processEvents();
    CVTListTableCellView* selected = cell(1);
    CVTListTableCellView* other = cell(0);
    ASSERT_TRUE(selected && other);
    const QImage image = selected->grab().toImage();
    EXPECT_TRUE(pixelIs(image, QPoint(image.width() - 3, 3), kSelected, "selected row background"));
    EXPECT_TRUE(
        pixelIs(image, QPoint(image.width() / 2, image.height() - 1), kSeparator, "separator of the selected row"));
    EXPECT_TRUE(textIs(image, inCell(selected, selected->titleLabel()), kSelected, kTitle, "title text when selected"));
    EXPECT_TRUE(selected->unreadView()->isHidden());
    // A hidden widget still has a geometry, so the place where the mark would be can be sampled.
    EXPECT_TRUE(pixelIs(image, inCell(selected, selected->unreadView()).center(), kSelected, "no unread mark"));

    const QImage unselected = other->grab().toImage();
    EXPECT_TRUE(pixelIs(unselected, QPoint(unselected.width() - 3, 3), kRow, "background of the row not selected"));
}

TEST_F(ListRenderingTest, TheTableShowsRowsAsTheirCellsDrawThem) {
    // The whole visible table, as on screen: both rows, and below them the empty list's colour.
    CVTTableView* table = list->listTableView();
    // The viewport is grabbed rather than the table, so that row rectangles can be used as image
    // coordinates without an offset for frame or scroll bars.
    const QImage image = table->viewport()->grab().toImage();
    const QRect firstRow = table->rectOfRow(0);
    const QRect secondRow = table->rectOfRow(1);
    EXPECT_TRUE(pixelIs(image, QPoint(firstRow.right() - 3, firstRow.top() + 3), kRow, "first row background"));
    // QRect::bottom() is the last line inside the rectangle: a row 90 high that starts at 0 has
    // its bottom at 89.
    EXPECT_TRUE(pixelIs(image, QPoint(firstRow.center().x(), firstRow.bottom()), kSeparator, "first row separator"));
    EXPECT_TRUE(textIs(image, inCell(table->viewport(), cell(0)->titleLabel()), kRow, kTitle, "first row title"));
    EXPECT_TRUE(textIs(image, inCell(table->viewport(), cell(1)->titleLabel()), kRow, kTitle, "second row title"));
    EXPECT_TRUE(
        pixelIs(image, inCell(table->viewport(), cell(0)->unreadView()).center(), kUnread, "first row unread mark"));
    // Checks the empty area only if the viewport reaches that far. With rows of 90 and 75 starting
    // at 0, the second ends at 164 and the sample is at 174, so the image needs at least 175
    // lines.
    if (secondRow.bottom() + 10 < image.height()) {
        EXPECT_TRUE(pixelIs(image, QPoint(10, secondRow.bottom() + 10), kRow, "table below the rows"));
    }
}

}  // namespace
