/*
 * Runs one sync from HTTP answer to desktop notification, with a local HTTP server and a D-Bus
 * notification server taking the places of the real ones. The first poll must load the bookmarks
 * and send a single notification with their count; a second poll that gets an unchanged answer
 * must do neither.
 */
#include "support/store/SettingsTestUtil.h"
#include "support/store/StoreTestContext.h"

#include "store/CVTSyncManager.h"

#include "platform/StringTable.h"
#include "platform/UserNotifications.h"

#include "support/TestHttpServer.h"
#include "support/TestNotificationServer.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// The program's context delivers user notifications through the desktop's notification server.
class DesktopContext : public test::StoreTestContext {
public:
    using StoreTestContext::StoreTestContext;
    void deliverUserNotification(const QString& text) override { UserNotifications::instance().deliver(text); }
};

}  // namespace

// A reload that brought new bookmarks reaches the user as a desktop notification.
TEST(SyncNotification, ReloadCountReachesTheNotificationServer) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    test::clearSettings();
    test::TestNotificationServer notifications;
    ASSERT_TRUE(notifications.start());
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // A single served answer repeats for each request, so the second poll sees the same update
    // time as the first.
    server.serve("/v1/posts/update", test::TestHttpServer::Response::fromRecording(
                                         test::fixture(u"service-recordings/posts-update-7ebbe1.json"_s)));
    test::TestHttpServer::Response list;
    list.body = test::fixture(u"service-posts/all_pins_mockito.json"_s);
    server.serve("/v1/posts/all", list);
    // The base address carries the port picked by listen(), so it is read only after that call.
    // Its trailing slash makes v1/ resolve to /v1/, which matches the served paths.
    DesktopContext context(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());

    CVTSyncManager sync(context, CVTSyncManager::Intervals{3600000, 3600000});
    ASSERT_TRUE(test::waitUntil([&] { return !notifications.received.empty(); }, 10000));
    // Taken from the store, so the expected text follows whatever the fixture merged.
    const auto count = qsizetype(context.store->count(kPostEntity));
    ASSERT_EQ(notifications.received.size(), 1u);
    EXPECT_EQ(notifications.received[0].summary, QStringLiteral("Corvat"));
    EXPECT_EQ(notifications.received[0].body, StringTable::text("Notification_updateCount").arg(count));

    // Polling again with the same update time reloads nothing and notifies nobody.
    sync.checkUpdateTimeAndRepeat(false);
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/update") == 2; }));
    // Leaves time for an unwanted reload or notification to arrive; without it the two checks
    // below could pass too early.
    test::spin(200);
    EXPECT_EQ(server.requestCount("/v1/posts/all"), 1);
    EXPECT_EQ(notifications.received.size(), 1u);
    test::clearSettings();
}
