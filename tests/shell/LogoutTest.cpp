/*
 * Checks that logging out leaves nothing of the account in the store, the defaults, the keychain
 * or the registered hot keys, and that the program is then relaunched and quit once. The fixture
 * stores a signed-in account and starts the presentation layer on it, with alerts, relaunch and
 * quit replaced by recorders. Tests log out through the account pane or by a direct call and wait
 * for logoutFinished, or for the alert if the save fails. The account must be in place before the
 * layer starts, because the start finds out from it whether someone is signed in.
 */
#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"
#include "support/store/StoreTestContext.h"

#include "shell/AccountSettingViewController.h"
#include "shell/CVTPresentLayer.h"
#include "shell/PreferencesWindowController.h"

#include "controls/PreferencesPanesWindow.h"

#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/Notifications.h"

#include "platform/NotificationCenter.h"
#include "platform/Relauncher.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace corvat;
using corvat::test::TestHttpServer;
using corvat::test::waitUntil;
using Response = TestHttpServer::Response;

namespace {

const QString kUser = QStringLiteral("maciej");
// The user name, a colon and the secret part: the same form in which a sign-in stores the token.
const QString kToken = QStringLiteral("maciej:0123456789ABCDEF");
const QString kStoredTime = QStringLiteral("2014-01-29T09:42:58Z");
const QString kRepoUrl = QStringLiteral("https://github.com/octokit-fixture-org/hello-world");
// Holds an answer back long enough for the logout to begin first. The test spins for this time
// plus 500 ms after the logout, 1700 ms in all, to be past its arrival.
constexpr int kAnswerDelayMs = 1200;

// Keeps the registered hot keys instead of grabbing keys on a display.
class RecordingRegistrar final : public ShortcutRegistrar {
public:
    // The handler is dropped, so no hot key can fire in these tests. Registering a key twice
    // leaves one entry, so the size of the list is the number of distinct hot keys.
    void registerShortcut(const QString& defaultsKey, std::function<void()> /*handler*/) override {
        keys.append(defaultsKey);
        keys.removeDuplicates();
    }
    void unregisterShortcut(const QString& defaultsKey) override { keys.removeAll(defaultsKey); }
    QStringList keys;
};

Response body(const QByteArray& bytes, int delayMs = 0) {
    Response response;
    response.body = bytes;
    response.delayMs = delayMs;
    return response;
}

// The delay is set on the loaded recording, so status and body stay as recorded.
Response recorded(const char* name, int delayMs = 0) {
    Response response = Response::recorded(QString::fromLatin1(name));
    response.delayMs = delayMs;
    return response;
}

// A signed-in account with one bookmark, one tag and one repository bookmark not filled yet,
// against a real service stand-in on 127.0.0.1; the preferences window is the program's own.
class LogoutTest : public ::testing::Test {
protected:
    // Store, defaults and keychain are filled first and the layer is started last. If one of these
    // steps fails, the ASSERT ends the set-up and the test body is not run.
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(server.listen());
        server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
        context =
            std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))),
                                                     server.baseUrl(), QStringLiteral("https://github.com"), false);
        ObjectStore& store = *context->store;
        auto user = User::insert(store);
        user->setName(kUser);
        auto post = Post::insert(store);
        post->setUrl(QStringLiteral("https://stored.example/"));
        post->setUser(user.get());
        auto tag = Tag::insert(store);
        tag->setTitle(QStringLiteral("kept"));
        tag->setUser(user.get());
        post->addTagsObject(tag.get());
        auto repoPost = Post::insert(store);
        repoPost->setUrl(kRepoUrl);
        // Marked as a repository but without a repository record, which gives
        // fillRepoInfoForOldPost something to fetch.
        repoPost->setIsRepo(true);
        repoPost->setUser(user.get());
        ASSERT_TRUE(store.saveAndWait());

        // Four settings of the program's own suite. The app version is not the account's and has
        // to outlive the logout; the other three must go.
        auto suite = CVTDefaults::suite();
        suite->setObject(CVTDefaultsUsername, kUser);
        suite->setObject(KCVTDefaultsAppVersion, QStringLiteral("7"));
        suite->setObject(KCVTLastUpdateTime, kStoredTime);
        suite->setBool(CVTDefaultsShowUrl, true);
        suite->synchronize();
        // The two shortcuts are kept in the standard defaults, outside the suite. The third key
        // there has nothing to do with the account and shows that a logout removes single keys and
        // does not empty the whole domain.
        UserDefaults::standard().setObject(KCVTDefaultsOpenWindowShortcut, QStringLiteral("Ctrl+Alt+O"));
        UserDefaults::standard().setObject(KCVTDefaultsAddPostShortcut, QStringLiteral("Ctrl+Alt+B"));
        UserDefaults::standard().setObject(QStringLiteral("OtherStandardKey"), QStringLiteral("kept"));
        ASSERT_TRUE(test::writeKeychain(service, kUser, kToken)) << "the Secret Service is not reachable";

        factory->makePreferences = [this] {
            GeneralSettingViewController::Services services;
            services.setDockIconHidden = [](bool) {};
            auto window = std::make_unique<PreferencesWindowController>(std::move(services));
            // Ownership goes to the caller with the return, so the fixture keeps a QPointer, which
            // turns null by itself when the window is deleted.
            preferences = window.get();
            return window;
        };
        CVTPresentLayer::Options options;
        options.windows = factory;
        options.keychainService = service;
        options.browserCapture.scriptPath = test::writeBrowserScript(scripts, std::nullopt, QString());
        // Closes the alert at once by calling done, or keeps done for later when holdAlerts is
        // set, as if the user had left the alert open.
        options.alert = [this](const QString& text, std::function<void()> done) {
            alerts.append(text);
            if (holdAlerts) alertDone = std::move(done);
            else done();
        };
        // Reports success without starting a process, so that the logout goes on to quit, which is
        // merely counted too.
        options.relaunch = [this](const QString&, int) {
            ++relaunches;
            return true;
        };
        options.quit = [this] { ++quits; };
        bizLayer = std::make_unique<CVTBizLayer>(*context, &registrar);
        layer = std::make_unique<CVTPresentLayer>(*context, bizLayer.get(), std::move(options));
        // The spy is attached before start(), so the signal is caught even if it comes before
        // start() returns.
        QSignalSpy finished(layer.get(), &CVTPresentLayer::startFinished);
        layer->start();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
        ASSERT_TRUE(layer->isSignedIn());
        // One hot key for each of the two stored shortcuts; the logout has to take both away
        // again.
        ASSERT_EQ(registrar.keys.size(), 2);
    }
    // The layer was given a plain pointer to the business layer and therefore goes first.
    void TearDown() override {
        layer.reset();
        bizLayer.reset();
        test::clearSettings();
    }

    // Log out from the account pane, answered with the button of that key.
    void answerLogoutQuestion(const char* buttonKey) {
        // Opening the preferences runs the factory function from SetUp, which is what fills the
        // preferences pointer checked next.
        layer->showPreference();
        ASSERT_TRUE(preferences);
        AccountSettingViewController* account = preferences->account();
        ASSERT_TRUE(preferences->panesWindow()->selectPane(AccountSettingViewController::kIdentifier));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->window()));
        EXPECT_EQ(account->usernameLabel()->text(), kUser);
        QTest::mouseClick(account->logoutButton(), Qt::LeftButton);
        // The click has returned with the question still open, so the sheet does not block in a
        // loop of its own and the test can press its buttons.
        QMessageBox* sheet = account->logoutSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->informativeText(), StringTable::text("Alert_Confirm_logout"));
        // The buttons are told apart by their text in the string table, so buttonKey is a key such
        // as Alert_OK and not the wording itself.
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : sheet->buttons())
            if (candidate->text() == StringTable::text(buttonKey)) button = candidate;
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // SetUp stores one user, two posts, one tag and no repository record, which makes 4 until a
    // logout.
    std::size_t storedOfAnyKind(ObjectStore& store) const {
        std::size_t count = 0;
        for (int entity : {kUserEntity, kPostEntity, kTagEntity, kRepoEntity}) count += store.count(entity);
        return count;
    }

    void expectNothingOfTheAccountLeft() {
        EXPECT_EQ(storedOfAnyKind(*context->store), 0u);
        // Counts again in a reopened store, so that records deleted in memory but not saved would
        // show up.
        EXPECT_EQ(storedOfAnyKind(*context->reopen()), 0u);
        EXPECT_EQ(CVTDefaults::suite()->allKeys(), QStringList{KCVTDefaultsAppVersion});
        EXPECT_FALSE(UserDefaults::standard().contains(KCVTDefaultsOpenWindowShortcut));
        EXPECT_FALSE(UserDefaults::standard().contains(KCVTDefaultsAddPostShortcut));
        EXPECT_TRUE(UserDefaults::standard().contains(QStringLiteral("OtherStandardKey")));
        EXPECT_EQ(test::readKeychain(service, kUser), std::nullopt);
        EXPECT_TRUE(registrar.keys.isEmpty()) << registrar.keys.join(u' ').toStdString();
        // A logout that works is silent; an alert here would mean that a step of it had failed.
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u' ').toStdString();
        EXPECT_EQ(relaunches, 1);
        EXPECT_EQ(quits, 1);
    }

    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
    RecordingRegistrar registrar;
    std::unique_ptr<CVTBizLayer> bizLayer;
    std::shared_ptr<test::RecordingWindowFactory> factory = std::make_shared<test::RecordingWindowFactory>();
    QPointer<PreferencesWindowController> preferences;
    // A new service name for each test keeps its keychain items apart from those of the program
    // and of other runs.
    const QString service = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir scripts;
    QStringList alerts;
    bool holdAlerts = false;  // the user has not closed the alert yet
    // Filled while holdAlerts is set. Calling it stands for the user closing the alert.
    std::function<void()> alertDone;
    int relaunches = 0;
    int quits = 0;
    // Declared last and so destroyed first, ahead of the members it works with, even when TearDown
    // has not reset it.
    std::unique_ptr<CVTPresentLayer> layer;
};

TEST_F(LogoutTest, CancelOnTheQuestionChangesNothingAndOkSignsOutOnce) {
    answerLogoutQuestion("Alert_Cancel");
    // Gives a logout started by mistake time to do something before the state is checked.
    test::spin(100);
    EXPECT_TRUE(layer->isSignedIn());
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedIn);
    EXPECT_EQ(storedOfAnyKind(*context->store), 4u);
    EXPECT_EQ(test::readKeychain(service, kUser), kToken);
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(CVTDefaultsUsername), kUser);
    EXPECT_EQ(registrar.keys.size(), 2);
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(preferences->account()->logoutButton()->isEnabled());

    QSignalSpy finished(layer.get(), &CVTPresentLayer::logoutFinished);
    // The same window and pane are asked a second time, so Cancel must also have left the question
    // ready to be put again.
    answerLogoutQuestion("Alert_OK");
    // The pane asked; no second question comes from anywhere else.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedOut);
    expectNothingOfTheAccountLeft();
}

// The store file is held by another connection, so the logout's save fails: the user is told, and
// once the alert is closed the program still starts anew, signed out.
TEST_F(LogoutTest, AFailedSaveIsToldAndTheProgramStillStartsSignedOut) {
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(context->storePath()).constData(), &locker), SQLITE_OK);
    // An exclusive transaction on a second connection keeps other connections from writing to the
    // file, which makes the save fail for real.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Set before the logout, as the alert closure looks at it when the alert comes up.
    holdAlerts = true;
    layer->logout();
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }, 20000));
    // Released once the alert is there, that is, after the save has failed. Released earlier, the
    // lock might let the save go through.
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_EQ(alerts, QStringList{StringTable::text("Alert_Logout_Store_Not_Saved")});
    // The alert is up: the program waits for the user, with its sync, fill and hot keys stopped.
    test::spin(100);
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(bizLayer->syncManager(), nullptr);
    EXPECT_TRUE(registrar.keys.isEmpty());
    // The failed save does not hold up the rest: token and settings are gone although the store
    // file still has its records.
    EXPECT_EQ(test::readKeychain(service, kUser), std::nullopt);
    EXPECT_EQ(CVTDefaults::suite()->allKeys(), QStringList{KCVTDefaultsAppVersion});
    ASSERT_TRUE(alertDone);
    alertDone();
    // Closing the alert leads to relaunch and quit within the call itself, so no waiting is
    // needed.
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 1);

    // The next start is signed out.
    CVTPresentLayer::Options options;
    options.windows = factory;
    options.keychainService = service;
    // A second layer on the same context, service and defaults plays the part of the relaunched
    // program. With user name and token gone, it has to come up signed out whatever the store
    // still holds.
    CVTPresentLayer next(*context, nullptr, std::move(options));
    QSignalSpy finished(&next, &CVTPresentLayer::startFinished);
    next.start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    EXPECT_FALSE(finished[0][0].toBool());
}

// The three ways in which a request can be under way at logout: the full fetch of a sync, the
// reading back of a bookmark just saved, and the fetch of repository details.
enum class Road { Sync, SavedBookmark, RepositoryFill };
struct LateAnswer {
    const char* name;
    Road road;
    QByteArray path;  // the request whose answer comes late
};

// GoogleTest finds this function by its name and argument type and prints the short name instead
// of the bytes of the struct.
void PrintTo(const LateAnswer& answer, std::ostream* out) { *out << answer.name; }

class LogoutWithAnswerUnderWay : public LogoutTest, public ::testing::WithParamInterface<LateAnswer> {};

// An answer on its way when the user logs out is dropped: it would otherwise fill the emptied
// store again and be saved with it.
TEST_P(LogoutWithAnswerUnderWay, StoresNothingOfIt) {
    const LateAnswer& c = GetParam();
    server.serve("/v1/posts/all",
                 body(test::fixture(QStringLiteral("service-posts/all_pins_mockito.json")), kAnswerDelayMs));
    // Adding is answered at once and reading back late, so on the SavedBookmark road the logout
    // falls between the two.
    server.serve("/v1/posts/add", recorded("posts-add-362061.json"));
    server.serve("/v1/posts/get", recorded("posts-get-ca7782.json", kAnswerDelayMs));
    Response repository = body(test::githubRepositoryBody(), kAnswerDelayMs);
    repository.headers = {{"content-type", "application/json; charset=utf-8"}};
    server.serve("/repos/octokit-fixture-org/hello-world", repository);

    switch (c.road) {
    case Road::Sync:
        // A service time other than the stored one: the whole list is fetched.
        CVTSyncManager::setLastUpdateTime(QStringLiteral("2000-01-01T00:00:00Z"));
        bizLayer->syncManager()->checkUpdateTimeAndRepeat(false);
        break;
    case Road::SavedBookmark: {
        // Adding opens an editor first. The test takes it from the factory and finishes it with
        // the draft unchanged, which saves the bookmark.
        layer->addPost(
            PostDraft{QStringLiteral("http://notavalidwebsite.com/"), QStringLiteral("Test"), {}, {}, {}, {}, {}});
        ASSERT_TRUE(waitUntil([&] { return factory->lastEditor() != nullptr; }));
        auto editor = factory->lastEditor();
        editor->finish(editor->draft);
        break;
    }
    case Road::RepositoryFill: bizLayer->syncManager()->fillRepoInfoForOldPost(); break;
    }
    // The request has to have reached the server before the logout begins. Otherwise the logout
    // might stop it from being sent, and no late answer would be tested.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(c.path) == 1; }, 10000));

    int reloads = 0;
    QObject receiver;
    // Observed from here on, so that what counts is a reload caused by the late answer and not one
    // from the steps before.
    NotificationCenter::defaultCenter().observe(KCVTGetAllDataSuccessNotification, &receiver, [&] { ++reloads; });
    QSignalSpy finished(layer.get(), &CVTPresentLayer::logoutFinished);
    layer->logout();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    // Past the time the late answer comes.
    test::spin(kAnswerDelayMs + 500);
    EXPECT_EQ(reloads, 0);
    expectNothingOfTheAccountLeft();
    // Still one request: nothing asked again after the logout.
    EXPECT_EQ(server.requestCount(c.path), 1);
}

// Each path must be the one whose answer is delayed above. The names become part of the test
// names, so they have to differ and may hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Roads, LogoutWithAnswerUnderWay,
                         ::testing::Values(LateAnswer{"sync", Road::Sync, "/v1/posts/all"},
                                           LateAnswer{"saved", Road::SavedBookmark, "/v1/posts/get"},
                                           LateAnswer{"fill", Road::RepositoryFill,
                                                      "/repos/octokit-fixture-org/hello-world"}),
                         [](const ::testing::TestParamInfo<LateAnswer>& info) { return std::string(info.param.name); });

}  // namespace
