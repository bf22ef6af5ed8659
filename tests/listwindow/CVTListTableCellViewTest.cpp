/*
 * Checks the list's table cell by itself, configured straight from stored bookmarks. One cell is
 * filled first with a rich bookmark and then with a bare one, and its child widgets are read back
 * after each configure(), so anything left over from the first bookmark shows. The smaller tests
 * cover the icons that depend on the constructor flag and the hosts that may serve as file names
 * in the favicon cache.
 */
#include "ListTestStore.h"

#include "controls/HNRoundButton.h"
#include "listwindow/CVTListTableCellView.h"
#include "listwindow/ListImages.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

TEST(CVTListTableCellViewTest, AReusedCellIsFilledAnew) {
    ListTestStore data;
    // The icon file is named after the host and has no extension, so save() must be told the
    // format. It has to exist before configure(), or the cell would have only the default favicon
    // to show.
    QDir().mkpath(CVTListTableCellView::cachePath());
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(CVTListTableCellView::cachePath() + QStringLiteral("/icons.example.org"), "PNG"));

    auto unread = data.post(QStringLiteral("<b>bold</b> & co"), 2, {QStringLiteral("one"), QStringLiteral("two")},
                            QStringLiteral("https://icons.example.org/page"));
    unread->setToread(true);
    unread->setDesc(QStringLiteral("<i>note</i>"));
    auto read = data.post(QStringLiteral("plain"), 1, {}, QStringLiteral("https://other.example.org/"));
    read->setToread(false);

    CVTListTableCellView cell(false);
    cell.resize(375, 75);
    cell.show();
    cell.configure(*unread, true, {});
    EXPECT_FALSE(cell.unreadView()->isHidden());
    EXPECT_EQ(cell.tagPanel()->findChildren<HNRoundButton*>().size(), 2);
    EXPECT_FALSE(cell.isFaviconDefault());
    EXPECT_EQ(cell.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("<b>bold</b> & co"));
    // The label itself is plain text and keeps the raw title, but Qt can take a tooltip for rich
    // text, so the same characters must be escaped there.
    EXPECT_TRUE(cell.titleLabel()->toolTip().contains(
        QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; co\n\n&lt;i&gt;note&lt;/i&gt;")));
    EXPECT_EQ(cell.urlLabel()->text(), QStringLiteral("icons.example.org"));
    EXPECT_FALSE(cell.urlLabel()->isHidden());
    // The tooltips read as the outside text itself, whatever it holds.
    QTextDocument shown;
    // HTML normally folds line breaks into a space, so the blank line between title and note comes
    // back only if the tooltip preserves white space.
    shown.setHtml(cell.titleLabel()->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>bold</b> & co\n\n<i>note</i>"));
    unread->setUrl(QStringLiteral("https://icons.example.org/page?a=1&b=\"2\""));
    cell.configure(*unread, true, {});
    shown.setHtml(cell.urlLabel()->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("https://icons.example.org/page?a=1&b=\"2\""));
    // A tag title with "&" makes no keyboard shortcut.
    data.tag(QStringLiteral("one"))->setTitle(QStringLiteral("r&d"));
    cell.configure(*unread, true, {});
    // Qt reads "r&d" as button text with the shortcut Alt+D; a literal ampersand has to be
    // doubled.
    for (auto* pill : cell.tagPanel()->findChildren<HNRoundButton*>()) EXPECT_TRUE(pill->shortcut().isEmpty());

    cell.configure(*read, false, {});
    EXPECT_TRUE(cell.unreadView()->isHidden());
    // findChildren() also returns children that merely wait for deleteLater(), so the old pills
    // must be gone from the panel when configure() returns.
    EXPECT_TRUE(cell.tagPanel()->findChildren<HNRoundButton*>().isEmpty());
    EXPECT_TRUE(cell.isFaviconDefault());
    EXPECT_TRUE(cell.urlLabel()->isHidden());
}

TEST(CVTListTableCellViewTest, OnlyTheRepositoryCellHasTheRepositoryIcons) {
    CVTListTableCellView repoCell(true);
    EXPECT_EQ(ListImages::nameOf(repoCell.languageView()->pixmap()), QStringLiteral("list-language"));
    EXPECT_EQ(ListImages::nameOf(repoCell.starView()->pixmap()), QStringLiteral("list-star"));
    EXPECT_EQ(ListImages::nameOf(repoCell.forkView()->pixmap()), QStringLiteral("list-fork"));
    CVTListTableCellView plainCell(false);
    EXPECT_FALSE(plainCell.starView());
}

// "." and ".." name directories, a slash would lead into a subfolder, and a zero character ends a
// path early in C interfaces.
TEST(CVTListTableCellViewTest, HostsThatCannotNameAFileAreRefused) {
    const struct {
        QString host;
        bool safe;
    } rows[] = {{QStringLiteral("example.org"), true}, {QString(), false},
                {QStringLiteral("."), false},          {QStringLiteral(".."), false},
                {QStringLiteral("a/b"), false},        {QStringLiteral("a") + QChar(0), false}};
    for (const auto& row : rows)
        EXPECT_EQ(CVTListTableCellView::isSafeFileName(row.host), row.safe) << row.host.toStdString();
}

}  // namespace
