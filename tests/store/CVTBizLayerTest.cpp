/*
 * Runs CVTBizLayer with a real sync manager against a local HTTP server and a registrar that only
 * records hot keys. setupWithToken passes the token to the API, makes a manager whose first check
 * goes out at once, and registers two hot keys whose handlers end in signals of the layer. The
 * tests watch this from outside: through the server's request counts, the recorded handlers and
 * the stored update time. Settings outlive a single test, so the fixture clears them before and
 * after each one.
 */
#include "support/store/SettingsTestUtil.h"
#include "support/store/StoreTestContext.h"

#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/CVTSyncManager.h"

#include "platform/UserDefaults.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

const QString kRecordedTime = QStringLiteral("2014-01-29T09:42:58Z");  // posts-update-7ebbe1.json

Response recordedUpdate() {
    return Response::fromRecording(test::fixture(QStringLiteral("service-recordings/posts-update-7ebbe1.json")));
}

Response failing() {
    // The status makes the update check fail, so the manager does not go on to fetch the list and
    // a test needs no answer for /v1/posts/all.
    Response response;
    response.status = 500;
    response.body = "{}";
    return response;
}

// Counts the requests of the hot keys, as the presentation layer would take them.
struct RequestCounts {
    // The lambdas hold this and the connections name no receiver object, so they last as long as
    // biz. The counter must stay at its address, and biz must not emit once the counter is gone.
    explicit RequestCounts(CVTBizLayer& biz) {
        QObject::connect(&biz, &CVTBizLayer::reopenProperWindowRequested, [this] { ++reopen; });
        QObject::connect(&biz, &CVTBizLayer::addPostRequested, [this] { ++addPost; });
    }
    int reopen = 0;
    int addPost = 0;
};

// Keeps what was registered instead of grabbing keys on a display.
class RecordingRegistrar : public ShortcutRegistrar {
public:
    void registerShortcut(const QString& defaultsKey, std::function<void()> handler) override {
        // Appends without looking for the key, so a key registered twice has two entries.
        // SetupAgainReplacesTheManagerAndRegistersAgain counts on that.
        registered.emplace_back(defaultsKey, std::move(handler));
    }
    void unregisterShortcut(const QString& defaultsKey) override {
        std::erase_if(registered, [&](const auto& entry) { return entry.first == defaultsKey; });
    }
    QStringList keys() const {
        QStringList result;
        for (const auto& entry : registered) result.append(entry.first);
        return result;
    }
    // In order of registration: the tests call entry 0 for the window and entry 1 for adding a
    // post.
    std::vector<std::pair<QString, std::function<void()>>> registered;
};

class CVTBizLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(server.listen());
        // The server must be listening before its base URL is read. The slash at the end of v1/
        // matters: a relative path resolved against it lands below it, as in /v1/posts/update.
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());
    }
    void TearDown() override { test::clearSettings(); }

    int updates() const { return server.requestCount("/v1/posts/update"); }

    // Both intervals are an hour in milliseconds (60 * 60 * 1000), so a request seen in a test
    // comes from a setup or a direct call, not from a timer.
    static constexpr CVTSyncManager::Intervals kSlow{3600000, 3600000};
    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
};

}  // namespace

TEST_F(CVTBizLayerTest, SetupSetsTheTokenStartsSyncAndRegistersTheHotKeys) {
    server.serve("/v1/posts/update", recordedUpdate());
    RecordingRegistrar registrar;
    CVTBizLayer biz(*context, &registrar);
    RequestCounts requests(biz);
    EXPECT_EQ(biz.syncManager(), nullptr);

    biz.setupWithToken(QStringLiteral("bob:XYZ789"), kSlow);
    ASSERT_NE(biz.syncManager(), nullptr);
    EXPECT_EQ(context->api->token(), QStringLiteral("bob:XYZ789"));
    // The poll interval is an hour: this request is the manager's first check, at once.
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }, 2000));
    // The colon of the token has to arrive percent-encoded, as %3A.
    EXPECT_TRUE(server.requests().last().target.contains("auth_token=bob%3AXYZ789"));

    ASSERT_EQ(registrar.keys(), QStringList({KCVTDefaultsOpenWindowShortcut, KCVTDefaultsAddPostShortcut}));
    // The counts are read straight after the call, without running the event loop, so the handler
    // has to emit its signal directly.
    registrar.registered[0].second();
    EXPECT_EQ(requests.reopen, 1);
    EXPECT_EQ(requests.addPost, 0);
    registrar.registered[1].second();
    EXPECT_EQ(requests.reopen, 1);
    EXPECT_EQ(requests.addPost, 1);
}

TEST_F(CVTBizLayerTest, AHotKeyPressedAfterTheLayerHasGoneDoesNothing) {
    RecordingRegistrar registrar;
    auto biz = std::make_unique<CVTBizLayer>(*context, &registrar);
    // Registers the hot keys without a token or a manager, so this test sends no request.
    biz->resetShortcutRegistration();
    ASSERT_EQ(registrar.registered.size(), 2u);
    biz.reset();
    // The registrar keeps its handlers; they must not reach the layer that has gone.
    registrar.registered[0].second();
    registrar.registered[1].second();
}

TEST_F(CVTBizLayerTest, SetupAgainReplacesTheManagerAndRegistersAgain) {
    server.serve("/v1/posts/update", failing());
    RecordingRegistrar registrar;
    CVTBizLayer biz(*context, &registrar);
    biz.setupWithToken(QStringLiteral("a:1"), kSlow);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }));
    biz.setupWithToken(QStringLiteral("b:2"), kSlow);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 2; }));
    EXPECT_TRUE(server.requests().last().target.contains("auth_token=b%3A2"));
    // Two setups with two keys each. The layer does not unregister before it registers again; if
    // it did, two entries would be left here.
    EXPECT_EQ(registrar.registered.size(), 4u);
    test::spin(200);
    EXPECT_EQ(updates(), 2);
}

TEST_F(CVTBizLayerTest, WorksWithoutARegistrar) {
    server.serve("/v1/posts/update", failing());
    CVTBizLayer biz(*context);
    biz.setupWithToken(QStringLiteral("c:3"), kSlow);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }));
    EXPECT_NE(biz.syncManager(), nullptr);
}

TEST_F(CVTBizLayerTest, UpdateLastUpdateTimeGoesThroughTheManager) {
    server.serve("/v1/posts/update", failing());
    CVTBizLayer biz(*context);
    // There is no manager before the first setup, so the time is dropped and not kept for later.
    biz.updateLastUpdateTime(kRecordedTime);
    EXPECT_FALSE(CVTDefaults::suite()->contains(KCVTLastUpdateTime));

    biz.setupWithToken(QStringLiteral("alice:ABC123"), kSlow);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 1; }));
    test::spin(100);  // the failed first check is over
    biz.updateLastUpdateTime(kRecordedTime);
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(KCVTLastUpdateTime), kRecordedTime);

    // A poll that finds the same time leaves the list alone.
    server.serve("/v1/posts/update", recordedUpdate());
    // The next poll is an hour away, so the check is asked for directly. The time stored above
    // equals the one in the recording, which is why no list request may follow.
    biz.syncManager()->checkUpdateTimeAndRepeat(false);
    ASSERT_TRUE(test::waitUntil([&] { return updates() == 2; }));
    test::spin(300);
    EXPECT_EQ(server.requestCount("/v1/posts/all"), 0);

    biz.updateLastUpdateTime(std::nullopt);
    EXPECT_FALSE(CVTDefaults::suite()->contains(KCVTLastUpdateTime));
}
