/*
 * Tests deleting, read toggling and editing from the list window, with a local HTTP server in
 * place of the bookmark service. The fixture stores three bookmarks, builds a ListWindowController
 * on them and collects its edit requests. A delete takes two steps: deletePressedInTableView()
 * opens a question and returns, then answer() clicks a button, so a test can change the list in
 * between. Requests run asynchronously, so tests wait for an expected state, or spin for a moment
 * where nothing may be sent.
 */
#include "support/store/StoreTestContext.h"

#include "listwindow/ListWindowController.h"
#include "platform/StringTable.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

Response recorded(const char* name) { return Response::recorded(QString::fromLatin1(name)); }

class ListDeleteAndToggleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // its server.
        ASSERT_TRUE(server.listen());
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());
        // The falling times 3, 2, 1 fix the order of the rows, newest first, which is the order of
        // kAll. A bookmark added later with time 9 therefore lands in row 0.
        post(QStringLiteral("http://a.example/"), 3);
        post(QStringLiteral("http://notavalidwebsite.com/"), 2);
        post(QStringLiteral("http://c.example/"), 1);
        list = std::make_unique<ListWindowController>(*context);
        QObject::connect(list.get(), &ListWindow::editPostRequested,
                         [this](const std::shared_ptr<Post>& post) { edited.append(post); });
    }
    // The controller is built on the context, so it goes while the context and the server still
    // exist.
    void TearDown() override { list.reset(); }

    std::shared_ptr<Post> post(const QString& url, double time) {
        auto made = Post::insert(*context->store);
        made->setUrl(url);
        made->setTitle(url);
        made->setCreatedTime(time);
        made->setUser(context->user.get());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(context->store->saveAndWait());
        return made;
    }
    QStringList listedUrls() const {
        QStringList urls;
        for (std::size_t row = 0; row < list->items().size(); ++row) urls.append(*list->items().post(row)->url());
        return urls;
    }
    // Answers the open delete question.
    void answer(QMessageBox::ButtonRole role) {
        QMessageBox* alert = list->deleteAlert();
        // A failed ASSERT leaves just this helper; the calling test carries on after it.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->informativeText(), StringTable::text("Alert_Confirm_Delete_Post"));
        for (QAbstractButton* button : alert->buttons()) {
            // The button is found by its role, so the test does not depend on the wording of the
            // labels.
            if (alert->buttonRole(button) == role) button->click();
        }
    }
    QList<QByteArray> deleteRequests() const {
        QList<QByteArray> targets;
        for (const auto& request : server.requests())
            if (request.path == "/v1/posts/delete") targets.append(request.target);
        return targets;
    }

    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
    QList<std::shared_ptr<Post>> edited;  // the edit requests of the list window
    std::unique_ptr<ListWindowController> list;
};

const QStringList kAll{QStringLiteral("http://a.example/"), QStringLiteral("http://notavalidwebsite.com/"),
                       QStringLiteral("http://c.example/")};

TEST_F(ListDeleteAndToggleTest, NothingSelectedAsksNothing) {
    list->deletePressedInTableView();
    EXPECT_FALSE(list->deleteAlert());
    list->editPost();
    list->toggleToRead();
    // A request sent by mistake would arrive a little later, so the event loop gets 50 ms before
    // the server's record is checked.
    test::spin(50);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ListDeleteAndToggleTest, CancelDeletesNothing) {
    list->listTableView()->selectRow(1);
    list->deletePressedInTableView();
    answer(QMessageBox::RejectRole);
    test::spin(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(listedUrls(), kAll);
}

TEST_F(ListDeleteAndToggleTest, ConfirmedDeleteRemovesTheRowWithoutAReload) {
    server.serve("/v1/posts/delete", recorded("posts-delete-dfe979.json"));
    list->listTableView()->selectRow(1);
    list->deletePressedInTableView();
    answer(QMessageBox::AcceptRole);
    // The test never calls reloadData(), so the row has to leave the list through the delete's own
    // completion.
    ASSERT_TRUE(test::waitUntil([&] { return list->items().size() == 2; }));
    EXPECT_EQ(deleteRequests().size(), 1);
    EXPECT_TRUE(deleteRequests()[0].contains("url=http%3A%2F%2Fnotavalidwebsite.com%2F"));
    EXPECT_EQ(listedUrls(), (QStringList{kAll[0], kAll[2]}));
    EXPECT_EQ(list->listTableView()->numberOfRows(), 2);
    EXPECT_EQ(list->listTableView()->selectedRow(), -1);  // not moved on to the next bookmark
    EXPECT_FALSE(Post::findByUrl(*context->reopen(), kAll[1]));
}

TEST_F(ListDeleteAndToggleTest, FailedDeleteKeepsRowAndBookmarkAndTellsWhy) {
    // Three ways to fail: an HTTP error status, a readable answer that reports a refusal, and a
    // body that is not JSON. The bookmark survives each one, so the loop can use row 1 again.
    const struct {
        Response answer;
        const char* reason;
    } cases[] = {
        {Response{500, "{}"}, "Failure_Bad_Status"},
        {Response{200, "{\"result_code\":\"something went wrong\"}"}, "Failure_Refused"},
        {Response{200, "not json"}, "Failure_Unreadable_Answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        server.serve("/v1/posts/delete", c.answer);
        server.clearRequests();
        // Without this the wait below would end at once on the message of the case before.
        context->userNotifications.clear();
        list->listTableView()->selectRow(1);
        list->deletePressedInTableView();
        answer(QMessageBox::AcceptRole);
        ASSERT_TRUE(test::waitUntil([&] { return !context->userNotifications.isEmpty(); }));
        EXPECT_EQ(context->userNotifications,
                  QStringList{StringTable::text("Notification_postNotDeleted").arg(StringTable::text(c.reason))});
        // With an unknown key both sides of the comparison above would hold the same result and
        // still match, so the key itself is checked as well.
        EXPECT_TRUE(StringTable::contains(QString::fromLatin1(c.reason)));
        EXPECT_EQ(listedUrls(), kAll);
        EXPECT_TRUE(Post::findByUrl(*context->store, kAll[1]));
    }
}

TEST_F(ListDeleteAndToggleTest, DeleteKeepsToTheBookmarkAskedAboutAcrossAReload) {
    server.serve("/v1/posts/delete", recorded("posts-delete-dfe979.json"));
    list->listTableView()->selectRow(1);
    list->deletePressedInTableView();
    // Meanwhile a sync brings a newer bookmark and the user selects another row.
    post(QStringLiteral("http://new.example/"), 9);
    // The rows are now new, a, notavalidwebsite, c. Deleting by the remembered row 1 would hit
    // a.example, and deleting the selection would hit new.example, so the question has to keep
    // hold of the bookmark itself.
    list->reloadData();
    list->listTableView()->selectRow(0);
    answer(QMessageBox::AcceptRole);
    ASSERT_TRUE(test::waitUntil([&] { return list->items().size() == 3; }));
    ASSERT_EQ(deleteRequests().size(), 1);
    EXPECT_TRUE(deleteRequests()[0].contains("url=http%3A%2F%2Fnotavalidwebsite.com%2F"));
    EXPECT_EQ(listedUrls(), (QStringList{QStringLiteral("http://new.example/"), kAll[0], kAll[2]}));
    EXPECT_EQ(list->selectedPost()->url(), QStringLiteral("http://new.example/"));
}

TEST_F(ListDeleteAndToggleTest, DeleteOfABookmarkGoneMeanwhileSendsNothing) {
    list->listTableView()->selectRow(1);
    list->deletePressedInTableView();
    context->store->deleteRecord(Post::findByUrl(*context->store, kAll[1]).get());
    ASSERT_TRUE(context->store->saveAndWait());
    list->reloadData();
    // The question is still open although its bookmark has left the store, so accepting it must
    // notice that and send no request.
    answer(QMessageBox::AcceptRole);
    test::spin(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ListDeleteAndToggleTest, ReadToggleSendsTheFlippedMarkAndEditOpensTheEditor) {
    server.serve("/v1/posts/add", recorded("posts-add-362061.json"));
    server.serve("/v1/posts/get", recorded("posts-get-ca7782.json"));
    auto bookmark = Post::findByUrl(*context->store, kAll[1]);
    for (const bool toread : {false, true}) {
        // The starting mark is set in each pass, so it does not depend on what the previous pass
        // or the recorded answer left behind.
        bookmark->setToread(toread);
        server.clearRequests();
        list->listTableView()->selectRow(1);
        list->toggleToRead();
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/add") == 1; }));
        const auto query = server.requests().first().queryItems();
        // The request carries the new mark, not the current one: a bookmark with toread false
        // sends "yes".
        EXPECT_TRUE(query.contains({QStringLiteral("toread"), toread ? QStringLiteral("no") : QStringLiteral("yes")}));
        EXPECT_TRUE(query.contains({QStringLiteral("url"), kAll[1]}));
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/get") == 1; }));
        // The count reaches 1 when the server receives the read-back, not when the window has
        // handled its answer. Going on at once could find the flip still in flight, and the next
        // toggle would then send nothing.
        test::spin(100);
    }
    list->listTableView()->selectRow(2);
    list->editPost();
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0]->url(), kAll[2]);
}

// Until the service's record of a flipped bookmark is read back (or the flip failed), its menu
// entry is disabled and a second flip sends nothing; other bookmarks' entries stay enabled.
TEST_F(ListDeleteAndToggleTest, ReadToggleIsDisabledWhileInFlight) {
    const struct {
        const char* name;
        Response add;
    } cases[] = {
        {"accepted", recorded("posts-add-362061.json")},
        {"refused", Response{200, "{\"result_code\":\"something went wrong\"}"}},
    };
    // Builds a fresh menu at each call, since the entry's enabled state is read from the menu as
    // made at that moment. The read toggle is expected at index 2, so reordering the menu breaks
    // this helper.
    const auto readEntry = [&](int row) {
        const std::unique_ptr<QMenu> menu(list->menuForPost(list->items().post(std::size_t(row))));
        return menu->actions().at(2)->isEnabled();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slow answers, so the checks between them find the flip on its way.
        Response add = c.add;
        add.delayMs = 200;
        Response get = recorded("posts-get-ca7782.json");
        get.delayMs = 300;
        server.serve("/v1/posts/add", add);
        server.serve("/v1/posts/get", get);
        server.clearRequests();
        list->listTableView()->selectRow(1);
        ASSERT_TRUE(readEntry(1));
        list->toggleToRead();
        // The entry must be disabled as soon as toggleToRead() returns, before any answer can have
        // come.
        EXPECT_FALSE(readEntry(1));
        EXPECT_TRUE(readEntry(0));
        list->toggleToRead();
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/add") == 1; }));
        // The server has the request but holds its answer back for 200 ms, so the flip is still
        // under way here.
        EXPECT_FALSE(readEntry(1));
        // An accepted flip needs both delays, 200 + 300 = 500 ms, before the entry returns; a
        // refused one ends after the first answer.
        ASSERT_TRUE(test::waitUntil([&] { return readEntry(1); }, 5000));
        EXPECT_EQ(server.requestCount("/v1/posts/add"), 1);
        // A refused flip has no new record to read back. The string_view makes this compare the
        // text; two char pointers would be compared by address.
        EXPECT_EQ(server.requestCount("/v1/posts/get"), std::string_view(c.name) == "accepted" ? 1 : 0);
    }
}

}  // namespace
