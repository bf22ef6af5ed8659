#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"

#include "shell/CVTPresentLayer.h"

#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/Notifications.h"

#include "platform/NotificationCenter.h"
#include "platform/Relauncher.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include "support/TestUtil.h"

#include <QFile>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::waitUntil;

namespace {

const QString kUser = QStringLiteral("maciej");
const QString kToken = QStringLiteral("maciej:0123456789ABCDEF");
const QString kStoredUrl = QStringLiteral("https://stored.example/");

class CVTPresentLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearSettings();
        ObjectStore& store = *context.store;
        auto user = User::insert(store);
        user->setName(kUser);
        auto post = Post::insert(store);
        post->setUrl(kStoredUrl);
        post->setTitle(QStringLiteral("Stored"));
        post->setShared(false);
        post->setToread(true);
        post->setUser(user.get());
        auto tag = Tag::insert(store);
        tag->setTitle(QStringLiteral("kept"));
        tag->setUser(user.get());
        post->addTagsObject(tag.get());
        ASSERT_TRUE(store.saveAndWait());
    }
    void TearDown() override { test::clearSettings(); }

    std::unique_ptr<CVTPresentLayer> make(const std::optional<QString>& pageUrl = std::nullopt,
                                          const QString& pageTitle = QString()) {
        CVTPresentLayer::Options options;
        options.windows = factory;
        options.keychainService = service;
        options.browserCapture.scriptPath = test::writeBrowserScript(scripts, pageUrl, pageTitle);
        options.isApplicationActive = [this] { return active; };
        options.activateApplication = [this] { factory->log.append(u"activate"_s); };
        options.hideApplication = [this] { factory->log.append(u"hide"_s); };
        options.confirmLogout = [this] { return confirm; };
        options.alert = [this](const QString& text) { alerts.append(text); };
        options.programPath = programPath;
        options.relaunch = [this](const QString& path, int delay) {
            relaunches.push_back(Relauncher::shellArguments(path, delay));
            return true;
        };
        options.quit = [this] { ++quits; };
        return std::make_unique<CVTPresentLayer>(context, &bizLayer, std::move(options));
    }

    bool startAndWait(CVTPresentLayer& layer) {
        QSignalSpy finished(&layer, &CVTPresentLayer::startFinished);
        layer.start();
        return waitUntil([&] { return finished.count() == 1; }, 10000) && finished[0][0].toBool();
    }

    void storeUserName() {
        auto suite = CVTDefaults::suite();
        suite->setObject(CVTDefaultsUsername, kUser);
        suite->synchronize();
    }

    bool captureAsked() const { return QFile::exists(scripts.filePath(u"asked"_s)); }

    test::ShellTestContext context;
    CVTBizLayer bizLayer{context};
    std::shared_ptr<test::RecordingWindowFactory> factory = std::make_shared<test::RecordingWindowFactory>();
    const QString service = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir scripts;
    bool active = true;
    bool confirm = true;
    QStringList alerts;
    QString programPath = QStringLiteral("/opt/my \"Corvat\" $HOME/co rvat");
    std::vector<QStringList> relaunches;
    int quits = 0;
};

TEST_F(CVTPresentLayerTest, AddAndEditRoads) {
    struct Case {
        const char* name;
        std::optional<PostDraft> given;
        std::optional<QString> page;  // the browser's front page
        CVTUpdateType type;
        std::optional<QString> url;
        std::optional<QString> title;
        bool captureAsked;
    };
    const PostDraft givenNew{u"https://given.example/"_s, u"Given"_s, {}, {}, {}, {}, {}};
    const PostDraft givenStored{kStoredUrl, u"Event title"_s, {}, {}, {}, {}, {}};
    const std::vector<Case> cases = {
        {"no post, no page", std::nullopt, std::nullopt, CVTUpdateType::Add, std::nullopt, std::nullopt, true},
        {"no post, new page", std::nullopt, u"https://page.example/"_s, CVTUpdateType::Add, u"https://page.example/"_s, u"Page"_s,
         true},
        {"no post, stored page", std::nullopt, kStoredUrl, CVTUpdateType::Edit, kStoredUrl, u"Stored"_s, true},
        {"post, page", givenNew, u"https://page.example/"_s, CVTUpdateType::Add, u"https://given.example/"_s, u"Given"_s, false},
        {"post, no page", givenNew, std::nullopt, CVTUpdateType::Add, u"https://given.example/"_s, u"Given"_s, false},
        {"stored post, page", givenStored, u"https://page.example/"_s, CVTUpdateType::Edit, kStoredUrl, u"Stored"_s, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        factory->log.clear();
        active = i % 2 == 0;
        auto layer = make(c.page, QStringLiteral("Page"));
        const std::size_t before = factory->editors.size();
        layer->addPost(c.given);
        ASSERT_TRUE(waitUntil([&] { return factory->editors.size() == before + 1; }));
        auto editor = factory->lastEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->type, c.type);
        EXPECT_EQ(editor->draft.url, c.url);
        EXPECT_EQ(editor->draft.title, c.title);
        EXPECT_EQ(captureAsked(), c.captureAsked);
        if (c.type == CVTUpdateType::Edit) {
            // The stored bookmark's own flags and tags, not the add defaults.
            EXPECT_EQ(editor->draft.shared, false);
            EXPECT_EQ(editor->draft.toread, true);
            EXPECT_EQ(editor->draft.tags, QStringList{u"kept"_s});
        }
        EXPECT_TRUE(factory->log.contains(u"editor.showAndCenter"_s));
        EXPECT_FALSE(context.store->hasChanges());

        editor->cancel();
        EXPECT_TRUE(editor->closed);
        EXPECT_EQ(layer->editor(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }));
        EXPECT_EQ(factory->log.contains(u"hide"_s), !active);
        EXPECT_FALSE(context.store->hasChanges());
        EXPECT_EQ(context.store->count(kPostEntity), 1u);
        EXPECT_EQ(Post::findByUrl(*context.store, kStoredUrl)->title(), u"Stored"_s);
        QFile::remove(scripts.filePath(u"asked"_s));
    }
}

TEST_F(CVTPresentLayerTest, SecondAddDropsTheFirstEditorWithoutItsHandlers) {
    active = false;
    auto layer = make();
    layer->addPost(PostDraft{u"https://one.example/"_s, u"One"_s, {}, {}, {}, {}, {}});
    auto first = factory->lastEditor();
    ASSERT_TRUE(first);
    layer->addPost(PostDraft{u"https://two.example/"_s, u"Two"_s, {}, {}, {}, {}, {}});
    EXPECT_TRUE(first->closed);
    EXPECT_FALSE(first->cancel);
    EXPECT_FALSE(factory->log.contains(u"hide"_s));
    EXPECT_EQ(factory->lastEditor()->draft.url, u"https://two.example/"_s);
    // The dropped editor goes once control is back in the event loop.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_TRUE(factory->lastEditor());
}

TEST_F(CVTPresentLayerTest, SaveSendsTheDraftAndStoresNothingTheServiceRefused) {
    auto layer = make();
    layer->addPost(PostDraft{u"https://new.example/"_s, u"New"_s, {}, {}, {}, {}, {}});
    auto editor = factory->lastEditor();
    ASSERT_TRUE(editor);
    editor->finish(editor->draft);
    EXPECT_EQ(layer->editor(), nullptr);
    // Nothing answers at the service's address: the user is told and the store stays as it was.
    ASSERT_TRUE(waitUntil([&] { return !context.userNotifications.isEmpty(); }, 10000));
    EXPECT_EQ(context.userNotifications.first(), StringTable::text("Notification_postNotSaved"));
    EXPECT_EQ(context.store->count(kPostEntity), 1u);
    EXPECT_FALSE(Post::findByUrl(*context.store, u"https://new.example/"_s));
}

TEST_F(CVTPresentLayerTest, StartSignedInShowsTheListAndObservesTheNotifications) {
    storeUserName();
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken)) << "the Secret Service is not reachable";
    auto layer = make();
    layer->addPostWithUrl(u"https://early.example/"_s, u"Early"_s);  // held until start has decided
    ASSERT_TRUE(startAndWait(*layer));
    EXPECT_TRUE(layer->isSignedIn());
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedIn);
    EXPECT_EQ(context.api->token(), kToken);
    EXPECT_NE(bizLayer.syncManager(), nullptr);
    EXPECT_EQ(factory->count(u"list.show"_s), 1);
    EXPECT_EQ(factory->count(u"make login"_s), 0);
    ASSERT_TRUE(factory->lastEditor());
    EXPECT_EQ(factory->lastEditor()->draft.url, u"https://early.example/"_s);
    // The list window was not the main window: it closes for the editor.
    EXPECT_EQ(factory->count(u"list.close"_s), 1);

    NotificationCenter::defaultCenter().post(KCVTGetAllDataSuccessNotification);
    NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification);
    EXPECT_EQ(factory->count(u"list.reloadData"_s), 2);

    factory->list->main = true;
    layer->addPostWithUrl(u"https://late.example/"_s, std::nullopt);
    EXPECT_EQ(factory->count(u"list.close"_s), 1);
    layer->reopenProperWindow();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 1);
}

TEST_F(CVTPresentLayerTest, RequestsOfTheListWindowAndTheHotKeysTakeTheirRoads) {
    storeUserName();
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken)) << "the Secret Service is not reachable";
    auto layer = make(QStringLiteral("https://page.example/"), QStringLiteral("Page"));
    ASSERT_TRUE(startAndWait(*layer));
    ASSERT_TRUE(factory->list);

    // Edit from the list: the editor on that stored bookmark.
    emit factory->list->editPostRequested(Post::findByUrl(*context.store, kStoredUrl));
    ASSERT_TRUE(factory->lastEditor());
    EXPECT_EQ(factory->lastEditor()->type, CVTUpdateType::Edit);
    EXPECT_EQ(factory->lastEditor()->draft.url, kStoredUrl);
    EXPECT_FALSE(captureAsked());

    // Add from the list and from the hot key: the add road, which asks the browser.
    for (const bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "hot key");
        QFile::remove(scripts.filePath(u"asked"_s));
        const std::size_t before = factory->editors.size();
        if (fromList)
            emit factory->list->addPostRequested();
        else
            emit bizLayer.addPostRequested();
        ASSERT_TRUE(waitUntil([&] { return factory->editors.size() == before + 1; }));
        EXPECT_TRUE(captureAsked());
        EXPECT_EQ(factory->lastEditor()->type, CVTUpdateType::Add);
        EXPECT_EQ(factory->lastEditor()->draft.url, u"https://page.example/"_s);
    }

    emit bizLayer.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 1);

    // A business layer handed in later takes the place of the first one.
    CVTBizLayer later(context);
    layer->setBizLayer(&later);
    emit bizLayer.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 1);
    emit later.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 2);
    layer->setBizLayer(&bizLayer);
}

TEST_F(CVTPresentLayerTest, StartSignedOutWithoutAKeychainItemShowsTheLogin) {
    storeUserName();  // a user name alone is not enough
    auto layer = make();
    EXPECT_FALSE(startAndWait(*layer));
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedOut);
    EXPECT_EQ(factory->count(u"login.show"_s), 1);
    EXPECT_EQ(factory->list, nullptr);
    layer->addPostWithUrl(u"https://ignored.example/"_s, u"Ignored"_s);
    NotificationCenter::defaultCenter().post(KCVTToggleDockIconNotification);
    test::spin(50);
    EXPECT_TRUE(factory->editors.empty());
    layer->reopenProperWindow();
    EXPECT_EQ(factory->count(u"login.showAndCenter"_s), 1);

    // The login window stores the token and reports success: now signed in.
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken));
    QSignalSpy finished(layer.get(), &CVTPresentLayer::startFinished);
    factory->login->succeeded();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(layer->isSignedIn());
    EXPECT_EQ(layer->loginWindow(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return factory->login.isNull(); }));
    EXPECT_EQ(factory->count(u"list.show"_s), 1);
}

TEST_F(CVTPresentLayerTest, LogoutLeavesNothingOfTheAccountAndRelaunches) {
    storeUserName();
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken));
    {
        auto suite = CVTDefaults::suite();
        suite->setObject(KCVTDefaultsAppVersion, u"7"_s);
        suite->setBool(KCVTDefaultsHideDockIcon, true);
        suite->setObject(KCVTLastUpdateTime, u"2014-01-29T09:42:58Z"_s);
        suite->setBool(CVTDefaultsShowUrl, true);
        suite->setBool(KCVTDefaultsSetPostPrivate, true);
        suite->setBool(KCVTDefaultsSetPostUnread, true);
        suite->synchronize();
        UserDefaults::standard().setObject(KCVTDefaultsOpenWindowShortcut, u"Ctrl+Alt+O"_s);
        UserDefaults::standard().setObject(KCVTDefaultsAddPostShortcut, u"Ctrl+Alt+B"_s);
        UserDefaults::standard().setObject(u"OtherStandardKey"_s, u"kept"_s);
    }
    auto layer = make();
    ASSERT_TRUE(startAndWait(*layer));

    confirm = false;  // the user says no: nothing happens
    layer->logout();
    test::spin(50);
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedIn);
    EXPECT_EQ(context.store->count(kUserEntity), 1u);

    confirm = true;
    QSignalSpy finished(layer.get(), &CVTPresentLayer::logoutFinished);
    layer->logout();
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedOut);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));

    EXPECT_EQ(CVTDefaults::suite()->allKeys(), QStringList{KCVTDefaultsAppVersion});
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(KCVTDefaultsAppVersion), u"7"_s);
    EXPECT_FALSE(UserDefaults::standard().contains(KCVTDefaultsOpenWindowShortcut));
    EXPECT_FALSE(UserDefaults::standard().contains(KCVTDefaultsAddPostShortcut));
    EXPECT_TRUE(UserDefaults::standard().contains(u"OtherStandardKey"_s));
    EXPECT_EQ(test::readKeychain(service, kUser), std::nullopt);

    ObjectStore reopened(corvatModel());
    ASSERT_TRUE(reopened.setUpStore(context.storePath()).ok());
    for (int entity : {kUserEntity, kPostEntity, kTagEntity, kRepoEntity}) EXPECT_EQ(reopened.count(entity), 0u);

    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0], (QStringList{u"-c"_s, u"sleep 3; exec \"$0\" \"$@\""_s, u"/opt/my \"Corvat\" $HOME/co rvat"_s, u"0"_s}));
    EXPECT_EQ(quits, 1);
}

}  // namespace
