// Titles and tags from the service as the list window shows them: their bidirectional controls
// turn nothing round, their line breaks make no second line, and a title of millions of
// characters is shown cut while it is stored and found whole.
#include "ListTestStore.h"

#include "controls/DisplayText.h"
#include "controls/HNRoundButton.h"
#include "listwindow/CVTListTableCellView.h"
#include "listwindow/CVTTagTableCell.h"
#include "listwindow/ListWindowController.h"
#include "listwindow/TagListItems.h"
#include "store/CVTDefaults.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// The image starts with undefined pixels, so it is cleared before anything is drawn. The empty
// render flags leave out the window background and the child widgets; what remains is what the
// widget paints itself, over transparency.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

struct ShownPair {
    QString outside, plain;
};

const ShownPair kPairs[] = {
    {QStringLiteral("\u202Eevil.exe"), QStringLiteral("evil.exe")},
    {QStringLiteral("\u202Bright \u202Dto\u202C left\u2066"), QStringLiteral("right to left")},
    {QStringLiteral("two\nlines"), QStringLiteral("two lines")},
};

// No expected picture is stored: one cell gets the raw text, another the plain text, and the two
// drawings must match pixel for pixel.
TEST(OutsideText, ARowDrawsTitlesAndTagsAsTheirPlainLetters) {
    ListTestStore data;
    // The override reaches into the text after it only when it is left in: the title, then a tag.
    for (const ShownPair& pair : kPairs) {
        SCOPED_TRACE(pair.plain.toStdString());
        // Both posts take the same time, 1, so the text is the one thing that can make the
        // drawings differ.
        auto outside = data.post(pair.outside, 1, {pair.outside + QStringLiteral("tag")});
        auto plain = data.post(pair.plain, 1, {pair.plain + QStringLiteral("tag")});
        CVTListTableCellView outsideCell(false), plainCell(false);
        // Images of different sizes never compare equal, so both cells get the same size before
        // they are drawn.
        for (CVTListTableCellView* cell : {&outsideCell, &plainCell}) {
            cell->resize(375, 75);
            cell->show();
        }
        outsideCell.configure(*outside, false, {});
        plainCell.configure(*plain, false, {});
        const QImage drawn = render(outsideCell);
        EXPECT_EQ(drawn, render(plainCell));
        // The pill still stands for the tag as it came.
        const auto pills = outsideCell.tagPanel()->findChildren<HNRoundButton*>();
        // An assertion, because front() on an empty list is undefined.
        ASSERT_EQ(pills.size(), 1);
        EXPECT_EQ(pills.front()->text(), pair.outside + QStringLiteral("tag"));
        // The tooltip is rich text. Reading it back through a document undoes escapes and markup,
        // which leaves the characters a user would see.
        QTextDocument tooltip;
        tooltip.setHtml(outsideCell.titleLabel()->toolTip());
        EXPECT_EQ(tooltip.toPlainText(), pair.plain);
    }
}

// Rows alternate: pair 1, for example, has its raw name at row 2 and its plain name at row 3.
TEST(OutsideText, TheTagListDrawsNamesAsTheirPlainLetters) {
    TagListItems items;
    std::vector<TagListItem> list;
    for (const ShownPair& pair : kPairs) {
        list.push_back(TagListItem::tag(pair.outside));
        list.push_back(TagListItem::tag(pair.plain));
    }
    items.setItems(list);
    CVTTagTableCell cell;
    // Paints one row without a view. The option keeps its default state and starts at the image's
    // origin for either row, so position and selection cannot cause a difference.
    const auto draw = [&](int row) {
        QImage image(200, CVTTagTableCell::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        cell.paint(&painter, option, items.index(row));
        return image;
    };
    for (int pair = 0; pair < int(std::size(kPairs)); ++pair) {
        SCOPED_TRACE(kPairs[pair].plain.toStdString());
        EXPECT_EQ(draw(2 * pair), draw(2 * pair + 1));
        QTextDocument tooltip;
        tooltip.setHtml(items.data(items.index(2 * pair), Qt::ToolTipRole).toString());
        EXPECT_EQ(tooltip.toPlainText(), kPairs[pair].plain);
    }
}

TEST(OutsideText, AVeryLongTitleIsShownCutButStoredAndFoundWhole) {
    CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, false);
    ListTestStore data;
    // The needle stands after ten million letters, so a search over a shortened title would miss
    // it.
    const QString title = QStringLiteral("start ") + QString(10'000'000, QLatin1Char('w')) + QStringLiteral(" needle");
    const QString desc = QString(1'000'000, QLatin1Char('d'));
    auto post = data.post(title, 2, {QStringLiteral("tag")});
    post->setDesc(desc);
    // A second post that does not match: one row left after typing then means the search has
    // narrowed the list.
    data.post(QStringLiteral("other"), 1);

    CVTListTableCellView cell(false);
    cell.configure(*post, false, {});
    const QString shown = cell.titleLabel()->text();
    EXPECT_EQ(shown, displayText(title));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("start www")));
    EXPECT_TRUE(shown.endsWith(u'\u2026'));
    // The bound is a multiple of the display length because the tooltip may carry markup and
    // escapes; it still rules out a tooltip holding the whole title.
    EXPECT_LT(cell.titleLabel()->toolTip().size(), 10 * kDisplayTextLength);

    ListWindowController list(data);
    list.show();
    QTest::keyClicks(list.searchField(), QStringLiteral("needle"));
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(list.items().post(0)->title(), title);
    EXPECT_EQ(list.items().post(0)->desc(), desc);
}

TEST(OutsideText, TheWindowTitleOfATagIsItsPlainLetters) {
    ListTestStore data;
    // The post carries this raw string and the selection passes the same one. Just the window
    // title is converted: U+202E goes and the line break becomes a space, which gives "evil exe"
    // at the front.
    const QString tag = QStringLiteral("\u202Eevil\nexe") + QString(100'000, QLatin1Char('e'));
    data.post(QStringLiteral("a"), 1, {tag});
    ListWindowController list(data);
    list.tagListViewControllerDidSelectTags({tag});
    EXPECT_EQ(list.mainWindow()->windowTitle(), displayText(tag));
    EXPECT_TRUE(list.mainWindow()->windowTitle().startsWith(QStringLiteral("evil exe")));
    EXPECT_EQ(list.items().size(), 1u);
}

}  // namespace
