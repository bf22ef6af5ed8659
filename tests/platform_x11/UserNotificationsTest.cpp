/*
 * Checks the path of a message given to deliver(): over the session bus to a notification server,
 * or to the fallback callback when no server is registered or the server answers with an error.
 * The fixture sets a fallback that records into `fallen`, and a test that wants a server starts
 * one itself. The server lives on the test's own thread, so calls and replies move only while
 * waitUntil or spin runs the event loop.
 */
#include "platform/UserNotifications.h"
#include "support/TestNotificationServer.h"
#include "support/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

using corvat::UserNotifications;
using corvat::test::spin;
using corvat::test::waitUntil;

namespace {

using Received = corvat::test::TestNotificationServer::Received;
using NotificationServer = corvat::test::TestNotificationServer;

struct Fallen {
    QString title;
    QString text;
};

class UserNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a session bus the skip in SetUp keeps the test body from running at all, so
        // these tests report skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        UserNotifications::instance().setFallback([this](const QString& title, const QString& text) {
            fallen.push_back({title, text});
        });
    }
    void TearDown() override {
        // The fallback captures this fixture and the UserNotifications instance outlives it, so a
        // message failing later would write into a destroyed vector.
        UserNotifications::instance().setFallback({});
        server_.reset();
    }

    NotificationServer& startServer(bool failing = false) {
        // emplace destroys a server started earlier in the same test, so a reference returned
        // before is dead after a second call.
        server_.emplace(failing);
        EXPECT_TRUE(server_->start());
        return *server_;
    }

    std::vector<Fallen> fallen;

private:
    std::optional<NotificationServer> server_;
};

TEST_F(UserNotificationsTest, ServerReceivesTheTitleAndEscapedText) {
    NotificationServer& server = startServer();
    const struct {
        const char* text;
        // The expected body escapes &, < and > but leaves quotes alone. Text that already looks
        // escaped is escaped again: "&amp;" arrives as "&amp;amp;", so the reader sees exactly
        // what was passed in.
        const char* body;
    } cases[] = {
        {"Bookmarks are up to date.", "Bookmarks are up to date."},
        {"<b>Tom & Jerry</b> > 3", "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt; &gt; 3"},
        {"&amp; stays text", "&amp;amp; stays text"},
        {"Quotes \"and\" 'apostrophes' stay", "Quotes \"and\" 'apostrophes' stay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared in each turn so that front() is this case's message, and so that the count after
        // the loop covers the last case alone.
        server.received.clear();
        QElapsedTimer timer;
        timer.start();
        UserNotifications::instance().deliver(QString::fromUtf8(c.text));
        // The call is not waited for: the server runs on this very thread.
        EXPECT_LT(timer.elapsed(), 1000);
        ASSERT_TRUE(waitUntil([&] { return !server.received.empty(); }));
        const Received& r = server.received.front();
        EXPECT_EQ(r.appName, QStringLiteral("Corvat"));
        EXPECT_EQ(r.replacesId, 0u);
        EXPECT_EQ(r.appIcon, QString());
        EXPECT_EQ(r.summary, QStringLiteral("Corvat"));
        EXPECT_EQ(r.body, QString::fromUtf8(c.body));
        EXPECT_TRUE(r.actions.isEmpty());
        EXPECT_TRUE(r.hints.isEmpty());
        EXPECT_EQ(r.expireTimeout, -1);
    }
    // Gives a duplicate call or a late fallback time to turn up before the counts are checked.
    spin(100);
    EXPECT_EQ(server.received.size(), 1u);
    EXPECT_TRUE(fallen.empty());
}

TEST_F(UserNotificationsTest, WithoutServerTheFallbackShowsTheMessage) {
    // A desktop's own server on this bus would take the message, and the fallback would never run.
    ASSERT_FALSE(QDBusConnection::sessionBus()
                     .interface()
                     ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                     .value());
    UserNotifications::instance().deliver(QStringLiteral("Sync failed: <timeout> & retry"));
    ASSERT_TRUE(waitUntil([&] { return !fallen.empty(); }));
    EXPECT_EQ(fallen.front().title, QStringLiteral("Corvat"));
    // The fallback gets the text as it was passed in; escaping is for the server's body alone.
    EXPECT_EQ(fallen.front().text, QStringLiteral("Sync failed: <timeout> & retry"));
    spin(100);
    EXPECT_EQ(fallen.size(), 1u);
}

TEST_F(UserNotificationsTest, ServerErrorFallsBack) {
    NotificationServer& server = startServer(true);
    UserNotifications::instance().deliver(QStringLiteral("Saved"));
    ASSERT_TRUE(waitUntil([&] { return !fallen.empty(); }));
    // The failing server still records the call, so the fallback here followed an error reply and
    // not an absent server.
    EXPECT_EQ(server.received.size(), 1u);
    EXPECT_EQ(fallen.front().title, QStringLiteral("Corvat"));
    EXPECT_EQ(fallen.front().text, QStringLiteral("Saved"));
}

TEST_F(UserNotificationsTest, NoFallbackSetIsHarmless) {
    UserNotifications::instance().setFallback({});
    UserNotifications::instance().deliver(QStringLiteral("Nobody listens"));
    // A failed call is reported through the event loop, so without this spin the case of an empty
    // fallback would not be reached.
    spin(300);
    EXPECT_TRUE(fallen.empty());
}

}  // namespace
