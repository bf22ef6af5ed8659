// Answers applied to a store whose file cannot be written: the file is held by a second SQLite
// connection inside BEGIN EXCLUSIVE, as another program would hold it.
#include "support/store/SettingsTestUtil.h"
#include "support/store/StoreTestContext.h"

#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/CVTSyncManager.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostDraft.h"
#include "store/PostSaver.h"

#include "platform/NotificationCenter.h"
#include "platform/ObjectStore.h"
#include "platform/StringTable.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

const QString kRecordedTime = QStringLiteral("2014-01-29T09:42:58Z");  // posts-update-7ebbe1.json
constexpr int kPostsInFixture = 62;                                    // all_pins_mockito.json
const QString kStoredUrl = QStringLiteral("https://stored.example/");

// A second connection that holds the store file's write lock until it is released.
class FileLock {
public:
    explicit FileLock(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~FileLock() {
        release();
        sqlite3_close(db_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

Response body(const QByteArray& bytes) {
    Response response;
    response.body = bytes;
    return response;
}

Response allPosts() { return body(test::fixture(QStringLiteral("service-posts/all_pins_mockito.json"))); }

std::optional<QString> storedTime() { return CVTDefaults::suite()->stringForKey(KCVTLastUpdateTime); }

class StoreSaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(server.listen());
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))),
                                                           server.baseUrl());
        storeOnePost();
    }
    void TearDown() override { test::clearSettings(); }

    void storeOnePost() {
        auto post = Post::insert(*context->store);
        post->setUrl(kStoredUrl);
        post->setTitle(QStringLiteral("stored"));
        post->setUser(context->user.get());
        ASSERT_TRUE(context->store->saveAndWait());
    }

    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
};

}  // namespace

// Each answer that changes the store fails its request when the change does not reach the file,
// and the file keeps what it had.
TEST_F(StoreSaveFailureTest, AnAnswerThatCannotBeSavedFailsItsRequest) {
    server.serve("/v1/posts/all", allPosts());
    server.serve("/v1/posts/get", Response::recorded(QStringLiteral("posts-get-ca7782.json")));
    server.serve("/v1/posts/delete", body("{\"result_code\":\"done\"}"));
    const struct {
        const char* name;
        std::function<void(std::function<void()> success, CVTAPIClient::Failure failure)> send;
    } cases[] = {
        {"posts/all merge",
         [&](auto success, auto failure) { context->api->getAllPosts([success](int) { success(); }, failure); }},
        {"posts/get re-read",
         [&](auto success, auto failure) {
             context->api->getPosts(
                 std::nullopt, std::nullopt, QStringLiteral("http://notavalidwebsite.com/"), true,
                 [success](const std::optional<QString>&) { success(); }, failure);
         }},
        {"posts/delete removal",
         [&](auto success, auto failure) { context->api->deletePost(kStoredUrl, success, failure); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case: the pending changes of the last case are not this one's.
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))),
                                                           server.baseUrl());
        storeOnePost();

        FileLock lock(context->storePath());
        ASSERT_TRUE(lock.held());
        bool succeeded = false;
        std::optional<int> failed;
        c.send([&] { succeeded = true; }, [&](int code) { failed = code; });
        ASSERT_TRUE(test::waitUntil([&] { return succeeded || failed.has_value(); }, 10000));
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(failed, KCVTErrorStoreNotSaved);
        lock.release();
        const auto file = context->reopen();
        EXPECT_EQ(file->count(kPostEntity), 1u);
        EXPECT_TRUE(Post::findByUrl(*file, kStoredUrl));
        // The change is still pending and reaches the file with the next save that succeeds.
        EXPECT_TRUE(context->store->hasChanges());
        EXPECT_TRUE(context->store->saveAndWait());
    }
}

// The poll: a merge that cannot be saved stores no update time and is told once; the next polls
// fetch the list again, and the first one after the file is free stores list and time.
TEST_F(StoreSaveFailureTest, AMergeThatCannotBeSavedIsFetchedAgainAtTheNextPoll) {
    server.serve("/v1/posts/update", Response::recorded(QStringLiteral("posts-update-7ebbe1.json")));
    server.serve("/v1/posts/all", allPosts());
    int reloadNotifications = 0;
    QObject receiver;
    NotificationCenter::defaultCenter().observe(KCVTGetAllDataSuccessNotification, &receiver,
                                                [&] { ++reloadNotifications; });
    auto lock = std::make_unique<FileLock>(context->storePath());
    ASSERT_TRUE(lock->held());
    CVTSyncManager manager(*context, CVTSyncManager::Intervals{100, 3600000});
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/all") >= 3; }, 15000));
    EXPECT_FALSE(storedTime());
    EXPECT_EQ(reloadNotifications, 0);
    EXPECT_EQ(context->userNotifications, QStringList{StringTable::text("Notification_storeNotSaved")});
    EXPECT_TRUE(StringTable::contains(QStringLiteral("Notification_storeNotSaved")));

    lock.reset();
    ASSERT_TRUE(test::waitUntil([&] { return storedTime() == kRecordedTime; }, 10000));
    // The list's bookmarks, and the stored one without a hash, which a merge leaves alone.
    EXPECT_EQ(context->reopen()->count(kPostEntity), std::size_t(kPostsInFixture + 1));
    EXPECT_TRUE(test::waitUntil([&] { return reloadNotifications == 1; }));
    // Once the time is stored, the polls that follow find nothing to fetch.
    const int lists = server.requestCount("/v1/posts/all");
    test::spin(400);
    EXPECT_EQ(server.requestCount("/v1/posts/all"), lists);
    EXPECT_EQ(context->userNotifications.count(StringTable::text("Notification_storeNotSaved")), 1);
}

// An accepted bookmark whose re-read cannot be saved hands no update time over, so the next poll
// fetches the list; the user is told.
TEST_F(StoreSaveFailureTest, AReReadThatCannotBeSavedHandsNoTimeOver) {
    server.serve("/v1/posts/add", Response::recorded(QStringLiteral("posts-add-362061.json")));
    server.serve("/v1/posts/get", Response::recorded(QStringLiteral("posts-get-ca7782.json")));
    FileLock lock(context->storePath());
    ASSERT_TRUE(lock.held());
    PostSaver saver(*context);
    PostDraft draft;
    draft.url = QStringLiteral("http://notavalidwebsite.com/");
    bool accepted = false;
    bool ended = false;
    saver.save(draft, {.accepted = [&] { accepted = true; }, .refused = {}, .ended = [&] { ended = true; }});
    ASSERT_TRUE(test::waitUntil([&] { return ended; }, 10000));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(context->updateTimes.isEmpty());
    EXPECT_EQ(context->userNotifications, QStringList{StringTable::text("Notification_storeNotSaved")});
}

namespace {

// A small file system of its own (a 1 MiB tmpfs), where one can be mounted; gone with the object.
class SmallFileSystem {
public:
    SmallFileSystem() {
        mounted_ =
            dir_.isValid() && QProcess::execute(QStringLiteral("mount"),
                                                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                 QStringLiteral("size=1m"), QStringLiteral("tmpfs"), dir_.path()}) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Writes a file until the file system is full.
    void fill() {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void makeRoom() { QFile::remove(filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace

// A full disk fails the merge's request as a locked file does, and the file keeps what it had;
// once there is room again the pending merge is written by the next save.
TEST_F(StoreSaveFailureTest, AMergeOnAFullDiskFailsItsRequest) {
    SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (mounting needs root)";
    server.serve("/v1/posts/all", allPosts());
    const QString path = disk.filePath(QStringLiteral("Corvat.sqlite"));
    {
        ObjectStore store(corvatModel());
        ASSERT_TRUE(store.setUpStore(path).ok());
        User::insert(store)->setName(QStringLiteral("alice"));
        ASSERT_TRUE(store.saveAndWait());
        CVTAPIClient api(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))), store);
        api.setToken(QStringLiteral("alice:ABC123"));
        disk.fill();
        bool succeeded = false;
        std::optional<int> failed;
        api.getAllPosts([&](int) { succeeded = true; }, [&](int code) { failed = code; });
        ASSERT_TRUE(test::waitUntil([&] { return succeeded || failed.has_value(); }, 10000));
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(failed, KCVTErrorStoreNotSaved);
        disk.makeRoom();
        {
            ObjectStore file(corvatModel());
            ASSERT_TRUE(file.setUpStore(path).ok());
            EXPECT_EQ(file.count(kPostEntity), 0u);
        }
        EXPECT_TRUE(store.saveAndWait());
    }
    ObjectStore file(corvatModel());
    ASSERT_TRUE(file.setUpStore(path).ok());
    EXPECT_EQ(file.count(kPostEntity), std::size_t(kPostsInFixture));
}
