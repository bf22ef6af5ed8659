/*
 * Follows CVTSyncManager through its cycle against a local server: ask for the update time,
 * compare it with the stored one, fetch and merge the whole list when they differ, store the new
 * time, then post the success notification. The order of the last steps is the main rule under
 * test, because the stored time is what decides whether a later poll fetches again. Tests
 * therefore set the stored time before they start a manager, since its first check goes out at
 * once. Delayed answers hold a step open long enough to look at the state in between.
 */
#include "support/store/SettingsTestUtil.h"
#include "support/store/StoreTestContext.h"

#include "store/CVTDefaults.h"
#include "store/CVTSyncManager.h"
#include "store/Entities.h"
#include "store/Notifications.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

const QString kRecordedTime = QStringLiteral("2014-01-29T09:42:58Z");  // posts-update-7ebbe1.json
// Only has to differ from kRecordedTime: the manager tests for a changed time, and this one makes
// it fetch the list.
const QString kOldTime = QStringLiteral("2013-05-01T10:00:00Z");
constexpr int kPostsInFixture = 62;  // all_pins_mockito.json

Response body(const QByteArray& bytes, int status = 200, int delayMs = 0) {
    Response response;
    response.status = status;
    response.body = bytes;
    response.delayMs = delayMs;
    return response;
}

Response recordedUpdate() {
    return Response::fromRecording(test::fixture(QStringLiteral("service-recordings/posts-update-7ebbe1.json")));
}

// A delay leaves a span in which the list has been requested but not yet merged.
Response allPosts(int delayMs = 0) {
    return body(test::fixture(QStringLiteral("service-posts/all_pins_mockito.json")), 200, delayMs);
}

std::optional<QString> storedTime() { return CVTDefaults::suite()->stringForKey(KCVTLastUpdateTime); }

// Static in the manager, so the time can be set before a manager exists and makes its first check.
void storeTime(const std::optional<QString>& time) { CVTSyncManager::setLastUpdateTime(time); }

class CVTSyncManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(server.listen());
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());
        // Goes up once for each finished reload, which gives the tests something to wait for
        // instead of a fixed time.
        NotificationCenter::defaultCenter().observe(KCVTGetAllDataSuccessNotification, &receiver,
                                                    [this] { ++reloadNotifications; });
    }
    void TearDown() override { test::clearSettings(); }

    // With the default of a minute, the first check is the only one a short test sees; tests that
    // need several polls pass 100. The manager uses the fixture's context, so it must be destroyed
    // before the fixture is.
    std::unique_ptr<CVTSyncManager> start(int pollMs = 60000) {
        return std::make_unique<CVTSyncManager>(*context, CVTSyncManager::Intervals{pollMs, 3600000});
    }
    int updates() const { return server.requestCount("/v1/posts/update"); }
    int lists() const { return server.requestCount("/v1/posts/all"); }

    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
    QObject receiver;
    int reloadNotifications = 0;
};

}  // namespace

TEST_F(CVTSyncManagerTest, UpdateTimeDecidesTheReload) {
    // A missing time on either side counts as a change. In the last case the answer has none, so
    // the list is fetched and the stored time is removed, not left at the old value.
    const struct {
        const char* name;
        std::optional<QString> stored;
        Response update;
        bool reloads;
        std::optional<QString> storedAfter;
    } cases[] = {
        {"same time", kRecordedTime, recordedUpdate(), false, kRecordedTime},
        {"changed time", kOldTime, recordedUpdate(), true, kRecordedTime},
        {"nothing stored", std::nullopt, recordedUpdate(), true, kRecordedTime},
        {"answer without a time", kOldTime, body("{}"), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeTime(c.stored);
        // Server and counter are shared by the cases, so both start from zero each time. The
        // manager of the case before is already gone, as it lives inside the loop body.
        server.clearRequests();
        reloadNotifications = 0;
        server.serve("/v1/posts/update", c.update);
        server.serve("/v1/posts/all", allPosts());

        // The poll interval is long: the request that comes is the first check, at once.
        auto manager = start();
        ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }, 2000));
        if (c.reloads) {
            // The notification comes after the time was stored, so once it has arrived the stored
            // time can be checked without a further wait.
            ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
            EXPECT_EQ(lists(), 1);
            EXPECT_TRUE(server.requests().last().target.contains("meta=1"));
        } else {
            // A request that must not come cannot be waited for, so the loop runs long enough for
            // a wrong one to show.
            test::spin(300);
            EXPECT_EQ(lists(), 0);
            EXPECT_EQ(reloadNotifications, 0);
        }
        EXPECT_EQ(storedTime(), c.storedAfter);
        EXPECT_EQ(updates(), 1);
    }
}

TEST_F(CVTSyncManagerTest, TimeIsStoredOnlyAfterTheListWasMerged) {
    storeTime(kOldTime);
    server.serve("/v1/posts/update", recordedUpdate());
    server.serve("/v1/posts/all", allPosts(300));
    auto manager = start();

    ASSERT_TRUE(test::waitUntil([&] { return lists() == 1; }));
    // Well inside the 300 ms delay, but after the update answer. Were the time stored already
    // here, a sync cut short would leave the new time beside the old list, and the next check
    // would see no change and never fetch it.
    test::spin(100);
    EXPECT_EQ(storedTime(), kOldTime);  // the list is still on its way
    ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
    EXPECT_EQ(storedTime(), kRecordedTime);
    EXPECT_EQ(Post::all(*context->store).size(), std::size_t(kPostsInFixture));
    // Counted in a second store opened on the file, so the posts must have been saved, not just
    // merged in memory, by the time of the notification.
    EXPECT_EQ(context->reopen()->count(kPostEntity), std::size_t(kPostsInFixture));
}

TEST_F(CVTSyncManagerTest, FailedListKeepsTheOldTimeAndTheNextPollFetchesAgain) {
    const struct {
        const char* name;
        Response failure;
    } cases[] = {
        {"503", body("Service Unavailable", 503)},
        {"unreadable body", body("<html>rate limited</html>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeTime(kOldTime);
        server.clearRequests();
        reloadNotifications = 0;
        server.serve("/v1/posts/update", recordedUpdate());
        server.serveQueue("/v1/posts/all", {c.failure, allPosts(300)});

        // The failed list leaves the old time in place, so the poll 100 ms later sees a change
        // again and asks for the list a second time. The delay of that second answer keeps the
        // state after the failure visible for the checks below.
        auto manager = start(100);
        ASSERT_TRUE(test::waitUntil([&] { return lists() == 2; }));
        // The second fetch is on its way: the failed one neither stored the time nor told anyone.
        EXPECT_EQ(storedTime(), kOldTime);
        EXPECT_EQ(reloadNotifications, 0);
        EXPECT_GE(updates(), 2);
        ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
        EXPECT_EQ(storedTime(), kRecordedTime);
        // With the time stored, later polls leave the list alone.
        const int updatesSoFar = updates();
        ASSERT_TRUE(test::waitUntil([&] { return updates() >= updatesSoFar + 2; }));
        EXPECT_EQ(lists(), 2);
    }
}

TEST_F(CVTSyncManagerTest, FailedUpdateCheckArmsThePollAgain) {
    for (int status : {500, 401}) {
        SCOPED_TRACE(status);
        server.clearRequests();
        // The failing body is the same {} that counts as an answer without a time when the status
        // is 200. Here the status has to win: otherwise the list would be fetched and the stored
        // time removed.
        server.serveQueue("/v1/posts/update", {body("{}", status), recordedUpdate()});
        storeTime(kRecordedTime);
        auto manager = start(100);
        // The third request shows that the poll is armed again both after the failed check and
        // after the good one.
        ASSERT_TRUE(test::waitUntil([&] { return updates() >= 3; }));
        EXPECT_EQ(lists(), 0);
        EXPECT_EQ(storedTime(), kRecordedTime);
    }
}

TEST_F(CVTSyncManagerTest, OneCheckInFlightAtATime) {
    storeTime(kRecordedTime);
    Response slow = recordedUpdate();
    slow.delayMs = 300;
    server.serve("/v1/posts/update", slow);
    auto manager = start(60000);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }));
    // Both calls fall within the 300 ms of the first check and have to be dropped, not queued: the
    // 600 ms below run past the answer, when a queued check would go out.
    manager->checkUpdateTimeAndRepeat(false);
    manager->checkUpdateTimeAndRepeat(true);
    test::spin(600);
    EXPECT_EQ(updates(), 1);
}

TEST_F(CVTSyncManagerTest, UserIsToldOnlyWhenBookmarksChanged) {
    storeTime(kOldTime);
    // The second time makes the next poll fetch the same list again, so a reload without a changed
    // bookmark follows the one that brings all 62.
    server.serveQueue("/v1/posts/update", {recordedUpdate(), body("{\"update_time\":\"2014-02-01T00:00:00Z\"}")});
    server.serve("/v1/posts/all", allPosts());
    auto manager = start(100);

    ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
    ASSERT_EQ(context->userNotifications.size(), 1);
    const QString told = context->userNotifications.first();
    EXPECT_EQ(told, StringTable::text("Notification_updateCount").arg(kPostsInFixture));
    EXPECT_TRUE(told.contains(QString::number(kPostsInFixture)));
    EXPECT_FALSE(told.contains(QStringLiteral("%1")));
    EXPECT_NE(told, QStringLiteral("Notification_updateCount"));  // the key is in the string table

    // The same list under a new time: reloaded and announced in the program, but nothing changed.
    ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 2; }));
    EXPECT_EQ(storedTime(), QStringLiteral("2014-02-01T00:00:00Z"));
    test::spin(100);
    EXPECT_EQ(context->userNotifications.size(), 1);
}

TEST_F(CVTSyncManagerTest, SuccessIsAnnouncedAfterTheTimeWasStored) {
    storeTime(kOldTime);
    server.serve("/v1/posts/update", recordedUpdate());
    server.serve("/v1/posts/all", allPosts());
    bool timeStoredWhenPosted = false;
    // Runs beside the fixture's observer, which still counts. The time is read inside the handler,
    // because after the wait it would be stored whichever order the manager used.
    NotificationCenter::defaultCenter().observe(KCVTGetAllDataSuccessNotification, &receiver,
                                                [&] { timeStoredWhenPosted = storedTime() == kRecordedTime; });
    auto manager = start();
    ASSERT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
    EXPECT_TRUE(timeStoredWhenPosted);
}

TEST_F(CVTSyncManagerTest, ManagerGoneBeforeTheAnswers) {
    storeTime(kOldTime);
    server.serve("/v1/posts/update", recordedUpdate());
    server.serve("/v1/posts/all", allPosts(200));
    auto manager = start(100);
    ASSERT_TRUE(test::waitUntil([&] { return lists() == 1; }));
    manager.reset();
    // Covers the list answer due after 200 ms and several poll intervals of 100 ms, so both a late
    // answer and a leftover timer would show.
    test::spin(500);
    EXPECT_EQ(reloadNotifications, 0);
    EXPECT_TRUE(context->userNotifications.isEmpty());
    EXPECT_EQ(storedTime(), kOldTime);
    EXPECT_EQ(updates(), 1);
}

TEST_F(CVTSyncManagerTest, SetLastUpdateTimeWritesAndRemoves) {
    // The first check fails on purpose, so it cannot write a time of its own between the calls
    // below.
    server.serve("/v1/posts/update", body("{}", 500));
    auto manager = start();
    manager->setLastUpdateTime(kRecordedTime);
    EXPECT_EQ(storedTime(), kRecordedTime);
    // Read from the file itself: the value must be on disk when setLastUpdateTime returns, not
    // just held in memory.
    QFile file(CVTDefaults::suite()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QByteArray("KCVTLastUpdateTime=" + kRecordedTime.toUtf8())));
    manager->setLastUpdateTime(std::nullopt);
    EXPECT_FALSE(CVTDefaults::suite()->contains(KCVTLastUpdateTime));
}
