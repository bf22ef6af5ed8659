/*
 * Runs the list window's copy and open actions on a real store and checks what reaches the
 * clipboard and the URL opener. The copy test walks a table of row, action and expected text, and
 * the open test records URLs in a list instead of opening them. Both use the order newest first,
 * so the bookmark with the higher time is row 0.
 */
#include "ListTestStore.h"

#include "listwindow/ListWindowController.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

TEST(ListRowActionsTest, CopiesWriteTheValueAndAMissingValueLeavesTheClipboard) {
    ListTestStore data;
    auto withRepo = data.post(QStringLiteral("abc"), 2, {}, QStringLiteral("https://github.com/a/b"));
    auto repo = Repo::insert(*data.store);
    repo->setUser(data.user.get());
    // Only the clone address is set, so on row 0 the SSH and SVN copies meet a repository without
    // a value, while row 1 has no repository at all.
    repo->setText(Repo::kCloneUrl, QStringLiteral("https://github.com/a/b.git"));
    repo->addPostsObject(withRepo.get());
    data.post(std::nullopt, 1, {}, QStringLiteral("https://example.org/x"));
    ListWindowController list(data);
    QClipboard* clipboard = QGuiApplication::clipboard();

    const struct {
        int row;
        void (ListWindowController::*copy)();
        QString expected;  // "former" when the clipboard keeps what it had
    } rows[] = {
        {0, &ListWindowController::copyTitle, QStringLiteral("abc")},
        {0, &ListWindowController::copyURL, QStringLiteral("https://github.com/a/b")},
        {0, &ListWindowController::copyShareUrl, QStringLiteral("abc https://github.com/a/b #Corvat#")},
        {0, &ListWindowController::copyCloneURL, QStringLiteral("https://github.com/a/b.git")},
        {0, &ListWindowController::copySSHURL, QStringLiteral("former")},
        {0, &ListWindowController::copySVNURL, QStringLiteral("former")},
        {1, &ListWindowController::copyTitle, QStringLiteral("former")},
        {1, &ListWindowController::copySSHURL, QStringLiteral("former")},
        {-1, &ListWindowController::copyURL, QStringLiteral("former")},
    };
    for (const auto& row : rows) {
        // The clipboard is shared by the whole application. Resetting it for each case tells an
        // action that wrote nothing from one that repeated an earlier result.
        clipboard->setText(QStringLiteral("former"));
        list.listTableView()->selectRow(row.row);
        (list.*row.copy)();
        EXPECT_EQ(clipboard->text(), row.expected) << row.row << " " << row.expected.toStdString();
    }
}

TEST(ListRowActionsTest, OpensTheSelectedOrClickedBookmarkOnly) {
    ListTestStore data;
    data.post(QStringLiteral("b"), 2, {}, QStringLiteral("https://example.org/b"));
    data.post(QStringLiteral("a"), 1, {}, QStringLiteral("not a url at all %%"));
    ListWindowController list(data);
    QList<QUrl> opened;
    list.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    // No row has been selected yet, so Enter has nothing to open.
    list.enterPressedInTableView();
    EXPECT_TRUE(opened.isEmpty());
    list.listTableView()->selectRow(0);
    list.enterPressedInTableView();
    list.openBookmark(1);
    list.openBookmark(-1);
    list.openBookmark(7);
    // Five calls leave one URL: the first Enter had no selection, row 1 holds text that is no
    // usable address, and -1 and 7 lie outside the two rows.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/b"))});
}

}  // namespace
