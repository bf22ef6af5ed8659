/*
 * Checks which entries a row's menu offers, which bookmark an entry acts on, and what the sharing
 * services receive. Tests build a menu with menuForRow, find an entry by its text from the string
 * table and trigger it, then look at the clipboard or at a recording service. The services come
 * from a registry shared by the whole process, so it is filled before a menu is built and reset
 * after each fixture test. The last test calls the mail service directly, with an opener that
 * keeps the URL.
 */
#include "ListTestStore.h"

#include "listwindow/ListWindowController.h"
#include "platform/SharingService.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// A service that keeps what it was given.
class RecordingService : public SharingService {
public:
    explicit RecordingService(QString title) : title_(std::move(title)) {}
    QString title() const override { return title_; }
    QIcon image() const override { return {}; }
    // Accepts anything, so the service is offered even for a bookmark without an address, and the
    // test can trigger it there.
    bool canPerform(const QVariantList&) const override { return true; }
    // Appending a list to a list joins their elements, so performed counts the items received and
    // not the calls.
    void perform(const QVariantList& items) override { performed.append(items); }
    QVariantList performed;

private:
    QString title_;
};

class ListRowMenuTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so a test's services never reach the next one.
    void TearDown() override { SharingService::setRegistry(SharingService::defaultRegistry()); }

    // The entries' texts, "-" for a separator.
    static QStringList entries(const QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // Compares shown texts and returns the first match, or null if no entry has the key's text.
    // Callers use the result directly, so they must name a key that the menu contains.
    static QAction* entry(const QMenu& menu, const char* key) {
        for (QAction* action : menu.actions()) {
            if (action->text() == StringTable::text(key)) return action;
        }
        return nullptr;
    }
};

TEST_F(ListRowMenuTest, EntriesFollowTheReadMarkAndTheRepository) {
    ListTestStore data;
    auto unread = data.post(QStringLiteral("unread"), 3, {}, QStringLiteral("https://github.com/a/b"));
    unread->setToread(true);
    auto repo = Repo::insert(*data.store);
    // The link alone brings the repository entries into the menu: this repository has no addresses
    // set, and the three copy entries are still expected.
    repo->addPostsObject(unread.get());
    data.post(QStringLiteral("read"), 2)->setToread(false);
    data.post(QStringLiteral("never marked"), 1);
    ListWindowController list(data);

    const auto t = [](const char* key) { return StringTable::text(key); };
    const QStringList common{t("Menu_Edit"), t("Menu_Delete")};
    const QStringList copies{QStringLiteral("-"), t("Menu_Copy_title"), t("Menu_Copy_URL"), t("Menu_Copy_Share_URL")};
    const QStringList repoCopies{QStringLiteral("-"), t("Menu_Copy_SSH_URL"), t("Menu_Copy_SVN_URL"),
                                 t("Menu_Copy_Clone_URL")};
    // The caller owns the returned menu, hence the unique_ptr here and below.
    const std::unique_ptr<QMenu> first(list.menuForRow(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("CVTPostMenu"));
    EXPECT_EQ(entries(*first), common + QStringList({t("Menu_Make_Read"), t("Menu_Share")}) + copies + repoCopies);
    const std::unique_ptr<QMenu> second(list.menuForRow(1));
    EXPECT_EQ(entries(*second), common + QStringList({t("Menu_Make_Unread"), t("Menu_Share")}) + copies);
    const std::unique_ptr<QMenu> third(list.menuForRow(2));
    // Index 2 is the read mark entry, after Edit and Delete. A bookmark whose mark was never set
    // counts as read, so it is offered the change to unread.
    EXPECT_EQ(entries(*third)[2], t("Menu_Make_Unread"));
    // Three bookmarks fill rows 0 to 2, so 3 is the first row past the end. Rows outside the list
    // give null, not an empty menu.
    EXPECT_FALSE(list.menuForRow(3));
    EXPECT_FALSE(list.menuForRow(-1));

    // An entry acts on the menu's bookmark, even after a reload moved its row and the selection.
    data.post(QStringLiteral("newer"), 9);
    // Time 9 is the newest, so the new bookmark takes row 0 and "read" moves from row 1 to row 2.
    list.reloadData();
    list.listTableView()->selectRow(0);
    entry(*second, "Menu_Copy_title")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("read"));
    // The selection was on row 0 before the trigger: the entry selects its own bookmark's present
    // row as well as copying from it.
    EXPECT_EQ(list.listTableView()->selectedRow(), 2);
    // A bookmark deleted meanwhile is left alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("former"));
    // The temporary pointer from findByUrl lives until the end of the statement, so the record
    // stays valid during the delete call.
    data.store->deleteRecord(Post::findByUrl(*data.store, QStringLiteral("https://github.com/a/b")).get());
    entry(*first, "Menu_Copy_URL")->trigger();
    entry(*first, "Menu_Copy_Clone_URL")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("former"));
}

TEST_F(ListRowMenuTest, ShareOffersTheServicesAndHandsThemTheShareTextOrTheUrl) {
    ListTestStore data;
    data.post(QStringLiteral("Docs & more"), 2, {}, QStringLiteral("https://example.org/docs?a=1#top"));
    data.post(QStringLiteral("no address"), 1, {}, QString());
    auto other = std::make_shared<RecordingService>(QStringLiteral("Chat"));
    // The two services differ only in title and place in the registry, yet they receive different
    // items: the share text for the first, the bare URL for this one.
    auto readingList = std::make_shared<RecordingService>(StringTable::text("Menu_Add_To_Reading_List"));
    SharingService::setRegistry({other, readingList});
    ListWindowController list(data);
    list.listTableView()->selectRow(0);

    const std::unique_ptr<QMenu> menu(list.menuForRow(0));
    QMenu* services = entry(*menu, "Menu_Share")->menu();
    ASSERT_TRUE(services);
    EXPECT_EQ(services->objectName(), QStringLiteral("MountainLionSharingMenu"));
    ASSERT_EQ(entries(*services), (QStringList{QStringLiteral("Chat"), readingList->title()}));
    services->actions()[0]->trigger();
    services->actions()[1]->trigger();
    EXPECT_EQ(other->performed, QVariantList{QStringLiteral("Docs & more https://example.org/docs?a=1#top #Corvat#")});
    EXPECT_EQ(readingList->performed, QVariantList{QUrl(QStringLiteral("https://example.org/docs?a=1#top"))});

    // A bookmark without an address shares nothing.
    const std::unique_ptr<QMenu> empty(list.menuForRow(1));
    entry(*empty, "Menu_Share")->menu()->actions()[0]->trigger();
    // Still the one item from the first menu. The second bookmark has a title, but a title alone
    // is not shared.
    EXPECT_EQ(other->performed.size(), 1);

    // With no service on this desktop there is no submenu.
    SharingService::setRegistry({});
    // The menu is built anew after the registry was emptied. The share entry itself remains,
    // without a submenu.
    const std::unique_ptr<QMenu> none(list.menuForRow(0));
    EXPECT_FALSE(entry(*none, "Menu_Share")->menu());
}

TEST(EmailSharingServiceTest, WritesTheItemsIntoTheBodyOfANewMessage) {
    QList<QUrl> opened;
    // The opener stands in for the desktop and reports success, so no mail program starts.
    EmailSharingService mail([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    mail.perform({QStringLiteral("A & B #Corvat# 100%"), QUrl(QStringLiteral("https://example.org/?q=1&r=2"))});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(opened[0].path().isEmpty());
    // The items contain "&", "#" and "%", which have a meaning in a URL. Unescaped, the first "&"
    // would end the body after "A ", so getting the whole text back proves the escaping. The items
    // are joined by a line break.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("A & B #Corvat# 100%\nhttps://example.org/?q=1&r=2"));
    EXPECT_FALSE(mail.canPerform({QString()}));
}

}  // namespace
