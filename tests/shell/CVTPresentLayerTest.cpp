/*
 * Tests the layer that decides which window is shown: login or list after start(), and the
 * bookmark editor for each road that leads to it. The windows come from a recording factory whose
 * log also takes the activate and hide calls, so tests read the order and number of events from
 * one list. Adding goes from a given post, or else the browser's front page, to a lookup in the
 * store that makes it an Add or an Edit, and then to an editor whose finish and cancel handlers
 * lead back into the layer. Dropped windows are deleted from the event loop, which is why tests
 * wait for their pointers to turn null.
 */
#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"

#include "shell/CVTPresentLayer.h"

#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostSaver.h"

#include "platform/NotificationCenter.h"
#include "platform/Relauncher.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include "support/TestHttpServer.h"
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
// The address of the one bookmark that SetUp stores; a road that arrives with it has to end in an
// Edit.
const QString kStoredUrl = QStringLiteral("https://stored.example/");

class CVTPresentLayerTest : public ::testing::Test {
protected:
    // Seeds one user with one bookmark and one tag. Not shared, to be read and tagged "kept" are
    // the values the Edit cases look for later.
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
        // Saved at once, so hasChanges() is false at the start and a later true would come from
        // the layer under test.
        ASSERT_TRUE(store.saveAndWait());
    }
    void TearDown() override { test::clearSettings(); }

    // Builds a layer whose browser capture reports pageUrl and pageTitle, or no page when pageUrl
    // is empty. The callbacks capture the fixture, so the layer must not outlive it; the tests
    // hold it in a local variable.
    std::unique_ptr<CVTPresentLayer> make(const std::optional<QString>& pageUrl = std::nullopt,
                                          const QString& pageTitle = QString()) {
        CVTPresentLayer::Options options;
        options.windows = factory;
        options.keychainService = service;
        options.browserCapture.scriptPath = test::writeBrowserScript(scripts, pageUrl, pageTitle);
        // Reads the field at the time of the call, so a change to `active` also reaches a layer
        // that already exists.
        options.isApplicationActive = [this] { return active; };
        options.activateApplication = [this] { factory->log.append(QStringLiteral("activate")); };
        options.hideApplication = [this] { factory->log.append(QStringLiteral("hide")); };
        options.programPath = programPath;
        options.relaunch = [this](const QString& path, int delay) {
            relaunches.push_back(Relauncher::shellArguments(path, delay));
            return true;
        };
        options.quit = [this] { ++quits; };
        return std::make_unique<CVTPresentLayer>(context, &bizLayer, std::move(options));
    }

    // True only when start() ended signed in. False covers both a signed-out end and a timeout, so
    // a test that expects false checks the login window as well. The spy is set up before start(),
    // so a signal sent from within that call is counted too.
    bool startAndWait(CVTPresentLayer& layer) {
        QSignalSpy finished(&layer, &CVTPresentLayer::startFinished);
        layer.start();
        return waitUntil([&] { return finished.count() == 1; }, 10000) && finished[0][0].toBool();
    }

    // Stores half of what signing in needs; the token has to be written to the keychain
    // separately.
    void storeUserName() {
        auto suite = CVTDefaults::suite();
        suite->setObject(CVTDefaultsUsername, kUser);
        suite->synchronize();
    }

    // The capture script leaves this file behind when it runs. It stays until removed, so a test
    // with several turns deletes it between them.
    bool captureAsked() const { return QFile::exists(scripts.filePath(u"asked"_s)); }

    test::ShellTestContext context;
    // Constructed with the context and declared after it, so it is destroyed before the context it
    // refers to.
    CVTBizLayer bizLayer{context};
    std::shared_ptr<test::RecordingWindowFactory> factory = std::make_shared<test::RecordingWindowFactory>();
    // A service name of its own keeps the test's keychain items apart from those of an installed
    // program and of other tests.
    const QString service = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir scripts;
    bool active = true;
    QString programPath = QStringLiteral("/opt/my \"Corvat\" $HOME/co rvat");
    std::vector<QStringList> relaunches;
    int quits = 0;
};

TEST_F(CVTPresentLayerTest, AddAndEditRoads) {
    // `given` and `page` are the inputs, the rest is what the editor must show. An empty url and
    // title stand for a blank editor, which still opens when neither source has anything.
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
    // The title differs from the stored one on purpose: the editor must come up with "Stored",
    // which proves that the bookmark in the store wins over the title handed in.
    const PostDraft givenStored{kStoredUrl, u"Event title"_s, {}, {}, {}, {}, {}};
    const std::vector<Case> cases = {
        {"no post, no page", std::nullopt, std::nullopt, CVTUpdateType::Add, std::nullopt, std::nullopt, true},
        {"no post, new page", std::nullopt, u"https://page.example/"_s, CVTUpdateType::Add, u"https://page.example/"_s,
         u"Page"_s, true},
        {"no post, stored page", std::nullopt, kStoredUrl, CVTUpdateType::Edit, kStoredUrl, u"Stored"_s, true},
        {"post, page", givenNew, u"https://page.example/"_s, CVTUpdateType::Add, u"https://given.example/"_s,
         u"Given"_s, false},
        {"post, no page", givenNew, std::nullopt, CVTUpdateType::Add, u"https://given.example/"_s, u"Given"_s, false},
        {"stored post, page", givenStored, u"https://page.example/"_s, CVTUpdateType::Edit, kStoredUrl, u"Stored"_s,
         false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        factory->log.clear();
        // Alternates between the turns: cases 0, 2 and 4 run with the application active, 1, 3 and
        // 5 with it in the background. The check for "hide" below depends on this.
        active = i % 2 == 0;
        auto layer = make(c.page, QStringLiteral("Page"));
        // The factory keeps a record of the editors it has made, closed ones included, so the wait
        // is for one more and not for the first.
        const std::size_t before = factory->editors.size();
        layer->addPost(c.given);
        ASSERT_TRUE(waitUntil([&] { return factory->editors.size() == before + 1; }));
        auto editor = factory->lastEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->type, c.type);
        EXPECT_EQ(editor->draft.url, c.url);
        EXPECT_EQ(editor->draft.title, c.title);
        // A given post settles the matter, so the browser is asked only in the cases without one.
        EXPECT_EQ(captureAsked(), c.captureAsked);
        if (c.type == CVTUpdateType::Edit) {
            // The stored bookmark's own flags and tags, not the add defaults.
            EXPECT_EQ(editor->draft.shared, false);
            EXPECT_EQ(editor->draft.toread, true);
            EXPECT_EQ(editor->draft.tags, QStringList{u"kept"_s});
        }
        EXPECT_TRUE(factory->log.contains(u"editor.showAndCenter"_s));
        // The editor works on a draft, so opening it leaves nothing unsaved in the store, not even
        // for an Edit.
        EXPECT_FALSE(context.store->hasChanges());

        editor->cancel();
        EXPECT_TRUE(editor->closed);
        // The layer lets go of the editor at once, while the object itself is deleted later from
        // the event loop, as the next line waits to see.
        EXPECT_EQ(layer->editor(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }));
        // Cancelling hides the application only when it was in the background; an active one stays
        // where it is.
        EXPECT_EQ(factory->log.contains(u"hide"_s), !active);
        EXPECT_FALSE(context.store->hasChanges());
        EXPECT_EQ(context.store->count(kPostEntity), 1u);
        EXPECT_EQ(Post::findByUrl(*context.store, kStoredUrl)->title(), u"Stored"_s);
        // Otherwise the mark of this turn would make captureAsked() true in the next.
        QFile::remove(scripts.filePath(u"asked"_s));
    }
}

TEST_F(CVTPresentLayerTest, SecondAddDropsTheFirstEditorWithoutItsHandlers) {
    // In the background a cancel would log "hide", so the absence of that entry below shows that
    // dropping an editor is not the same as cancelling it.
    active = false;
    auto layer = make();
    layer->addPost(PostDraft{u"https://one.example/"_s, u"One"_s, {}, {}, {}, {}, {}});
    auto first = factory->lastEditor();
    ASSERT_TRUE(first);
    layer->addPost(PostDraft{u"https://two.example/"_s, u"Two"_s, {}, {}, {}, {}, {}});
    EXPECT_TRUE(first->closed);
    // The handler is emptied, so nothing the closed editor still does can reach the layer.
    EXPECT_FALSE(first->cancel);
    EXPECT_FALSE(factory->log.contains(u"hide"_s));
    EXPECT_EQ(factory->lastEditor()->draft.url, u"https://two.example/"_s);
    // The dropped editor goes once control is back in the event loop.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    // The deletion must hit the first editor only; the second is still open.
    EXPECT_TRUE(factory->lastEditor());
}

// A Save the service refuses brings the editor back with the failure's text and stores nothing;
// Save again, once the service takes it, drops the editor and stores the bookmark.
TEST_F(CVTPresentLayerTest, RefusedSaveBringsTheEditorBackAndASecondSaveStoresIt) {
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // Exchanged before make(), so that the save below goes to the test server.
    context.api =
        std::make_unique<CVTAPIClient>(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))), *context.store);
    // The answers are used up in order, the refusal for the first Save and the recorded one for
    // the second. The refusal has HTTP status 200: it is the result_code in the body, not the
    // status, that makes the Save fail.
    server.serveQueue("/v1/posts/add",
                      {test::TestHttpServer::Response{200, "{\"result_code\":\"something went wrong\"}"},
                       test::TestHttpServer::Response::recorded(QStringLiteral("posts-add-362061.json"))});
    server.serve("/v1/posts/get", test::TestHttpServer::Response::recorded(QStringLiteral("posts-get-ca7782.json")));
    const QString url = QStringLiteral("http://notavalidwebsite.com/");
    active = false;
    auto layer = make();
    layer->addPost(PostDraft{url, QStringLiteral("Typed"), {}, {}, {}, {}, {}});
    auto editor = factory->lastEditor();
    ASSERT_TRUE(editor);
    // Hands the draft back unchanged, as the editor's Save does. The request is answered only once
    // the event loop runs, so the lines up to the wait see the state in between.
    editor->finish(editor->draft);
    EXPECT_TRUE(factory->log.contains(QStringLiteral("hide")));
    EXPECT_EQ(layer->editor(), editor.data());  // kept, hidden, until the service answers
    ASSERT_TRUE(waitUntil([&] { return !editor->failures.isEmpty(); }, 10000));
    // The service's own words are not among the results the program knows, so the text is the one
    // for an unknown error.
    EXPECT_EQ(editor->failures, QStringList{PostSaver::notSavedText(KCVTErrorUnknown)});
    EXPECT_EQ(factory->log.last(), QStringLiteral("editor.showFailure"));
    EXPECT_EQ(factory->log.count(QStringLiteral("activate")), 2);  // once for the editor, once for its return
    EXPECT_TRUE(context.userNotifications.isEmpty());              // the editor tells it
    EXPECT_EQ(layer->editor(), editor.data());
    EXPECT_FALSE(editor->closed);
    // Neither the refused bookmark nor an unsaved trace of it may be left in the store.
    EXPECT_FALSE(Post::findByUrl(*context.store, url));
    EXPECT_FALSE(context.store->hasChanges());

    // The same editor and draft again, without typing anything anew; this time the queue gives the
    // accepting answer.
    editor->finish(editor->draft);
    ASSERT_TRUE(waitUntil([&] { return layer->editor() == nullptr; }, 10000));
    // Still 1 from the first Save, so the second one went through without a further failure.
    EXPECT_EQ(factory->log.count(QStringLiteral("editor.showFailure")), 1);
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return Post::findByUrl(*context.reopen(), url) != nullptr; }, 10000));
    // One request for each Save, so the layer does not retry a refused one by itself.
    EXPECT_EQ(server.requestCount("/v1/posts/add"), 2);
}

// A refused Save whose editor a newer road has dropped meanwhile is told in a notification.
TEST_F(CVTPresentLayerTest, RefusedSaveOfADroppedEditorIsNotified) {
    auto layer = make();
    layer->addPost(PostDraft{u"https://new.example/"_s, u"New"_s, {}, {}, {}, {}, {}});
    auto editor = factory->lastEditor();
    ASSERT_TRUE(editor);
    editor->finish(editor->draft);
    // The event loop has not run since finish(), so the first Save is still under way when this
    // call drops its editor.
    layer->addPost(PostDraft{QStringLiteral("https://other.example/"), QStringLiteral("Other"), {}, {}, {}, {}, {}});
    // Nothing answers at the service's address.
    ASSERT_TRUE(waitUntil([&] { return !context.userNotifications.isEmpty(); }, 10000));
    // Compares only the part before the first percent sign, because what follows in the table's
    // text is a placeholder that is filled in by the time the message is shown.
    EXPECT_TRUE(context.userNotifications.first().startsWith(
        StringTable::text("Notification_postNotSaved").section(u'%', 0, 0)));
    // The failure belongs to the dropped editor and must not appear in the one that took its
    // place.
    EXPECT_EQ(factory->lastEditor()->failures, QStringList{});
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
    // The token written to the keychain has reached the API client, which shows that start() read
    // it under this service name.
    EXPECT_EQ(context.api->token(), kToken);
    EXPECT_NE(bizLayer.syncManager(), nullptr);
    EXPECT_EQ(factory->count(u"list.show"_s), 1);
    EXPECT_EQ(factory->count(u"make login"_s), 0);
    ASSERT_TRUE(factory->lastEditor());
    // The URL held back before start() opens its editor once the layer is signed in.
    EXPECT_EQ(factory->lastEditor()->draft.url, u"https://early.example/"_s);
    // The list window was not the main window: it closes for the editor.
    EXPECT_EQ(factory->count(u"list.close"_s), 1);

    // Posting calls the observers directly, so both reloads are in the log without a wait.
    NotificationCenter::defaultCenter().post(KCVTGetAllDataSuccessNotification);
    NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification);
    EXPECT_EQ(factory->count(u"list.reloadData"_s), 2);

    // With the list as the main window, the next editor leaves it open: the count of closes stays
    // at 1.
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
    // No wait is needed: this road does not ask the browser, so the editor exists when the signal
    // returns.
    ASSERT_TRUE(factory->lastEditor());
    EXPECT_EQ(factory->lastEditor()->type, CVTUpdateType::Edit);
    EXPECT_EQ(factory->lastEditor()->draft.url, kStoredUrl);
    EXPECT_FALSE(captureAsked());

    // Add from the list and from the hot key: the add road, which asks the browser.
    for (const bool fromList : {true, false}) {
        SCOPED_TRACE(fromList ? "list" : "hot key");
        // Removes the mark before each turn, so that the check shows this very request asked the
        // browser.
        QFile::remove(scripts.filePath(u"asked"_s));
        const std::size_t before = factory->editors.size();
        if (fromList) emit factory->list->addPostRequested();
        else emit bizLayer.addPostRequested();
        ASSERT_TRUE(waitUntil([&] { return factory->editors.size() == before + 1; }));
        EXPECT_TRUE(captureAsked());
        EXPECT_EQ(factory->lastEditor()->type, CVTUpdateType::Add);
        EXPECT_EQ(factory->lastEditor()->draft.url, u"https://page.example/"_s);
    }

    // The clipboard banner's Add: the editor on a draft of the URL, without asking the browser; a
    // stored URL is edited instead. Cancel leaves the store as it was.
    const std::size_t posts = context.store->fetchAllRecords(kPostEntity).size();
    for (const auto& [url, type] : {std::pair{QStringLiteral("https://clipboard.example/"), CVTUpdateType::Add},
                                    std::pair{kStoredUrl, CVTUpdateType::Edit}}) {
        SCOPED_TRACE(url.toStdString());
        QFile::remove(scripts.filePath(QStringLiteral("asked")));
        emit factory->list->addUrlRequested(url);
        ASSERT_TRUE(factory->lastEditor());
        EXPECT_EQ(factory->lastEditor()->type, type);
        EXPECT_EQ(factory->lastEditor()->draft.url, url);
        EXPECT_FALSE(captureAsked());
        factory->lastEditor()->cancel();
        EXPECT_EQ(context.store->fetchAllRecords(kPostEntity).size(), posts);
    }
    EXPECT_FALSE(Post::findByUrl(*context.store, QStringLiteral("https://clipboard.example/")));

    emit bizLayer.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 1);

    // A business layer handed in later takes the place of the first one.
    CVTBizLayer later(context);
    layer->setBizLayer(&later);
    // The layer no longer listens to the first one, so the count stays at 1; the same signal from
    // the new one raises it to 2.
    emit bizLayer.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 1);
    emit later.reopenProperWindowRequested();
    EXPECT_EQ(factory->count(u"list.showAndCenter"_s), 2);
    // `later` is destroyed before the layer at the end of this test, so the layer is given back
    // one that outlives it.
    layer->setBizLayer(&bizLayer);
}

TEST_F(CVTPresentLayerTest, StartSignedOutWithoutAKeychainItemShowsTheLogin) {
    storeUserName();  // a user name alone is not enough
    auto layer = make();
    // The false comes from a signed-out end and not from a timeout, as the mode and the login
    // window below confirm.
    EXPECT_FALSE(startAndWait(*layer));
    EXPECT_EQ(layer->statusItemManager()->mode(), CVTStatusItemModeLoggedOut);
    EXPECT_EQ(factory->count(u"login.show"_s), 1);
    EXPECT_EQ(factory->list, nullptr);
    // Once start() has ended signed out, a URL opens no editor, unlike one that arrives before
    // that decision and is kept for it.
    layer->addPostWithUrl(u"https://ignored.example/"_s, u"Ignored"_s);
    NotificationCenter::defaultCenter().post(KCVTToggleDockIconNotification);
    test::spin(50);
    EXPECT_TRUE(factory->editors.empty());
    // Signed out, the proper window is the login, so reopening brings that one up and not the
    // list.
    layer->reopenProperWindow();
    EXPECT_EQ(factory->count(u"login.showAndCenter"_s), 1);

    // The login window stores the token and reports success: now signed in.
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken));
    // A successful login makes the layer go through its start again, so a second startFinished is
    // what to wait for.
    QSignalSpy finished(layer.get(), &CVTPresentLayer::startFinished);
    factory->login->succeeded();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(layer->isSignedIn());
    // The layer drops the login window at once; the object itself goes a little later, from the
    // event loop.
    EXPECT_EQ(layer->loginWindow(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return factory->login.isNull(); }));
    EXPECT_EQ(factory->count(u"list.show"_s), 1);
}

TEST_F(CVTPresentLayerTest, PreferencesAreMadeOnceAndTheShowUrlSwitchRefreshesTheListRows) {
    auto layer = make();
    // Signed out: there is no list whose rows could be refreshed.
    layer->showPreference();
    ASSERT_TRUE(factory->preferences);
    emit factory->preferences->showUrlToggled();
    EXPECT_EQ(factory->count(QStringLiteral("list.refreshCurrentRows")), 0);

    storeUserName();
    ASSERT_TRUE(test::writeKeychain(service, kUser, kToken)) << "the Secret Service is not reachable";
    ASSERT_TRUE(startAndWait(*layer));
    layer->showPreference();
    // One window made and two shows: the second call brings back the first window, and its switch
    // now has a list to refresh.
    EXPECT_EQ(factory->count(QStringLiteral("make preferences")), 1);
    EXPECT_EQ(factory->count(QStringLiteral("preferences.show")), 2);
    emit factory->preferences->showUrlToggled();
    EXPECT_EQ(factory->count(QStringLiteral("list.refreshCurrentRows")), 1);
}

}  // namespace
