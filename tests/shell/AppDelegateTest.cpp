/*
 * Launches whole copies of the program's delegate inside the test process and checks the order of
 * the launch steps, the hand-over from a second copy to the first, the delayed retry of URL
 * events, and a store file that is no database. Copies made in one test share the instance name,
 * temporary folder and keychain service, which is how a second copy finds the first. launch()
 * gives no value when the copy goes on running and an exit code when it is to quit. Signing in
 * finishes later, in the event loop, so tests wait for signedIn() before they look at the windows.
 */
#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"

#include "shell/AppDelegate.h"
#include "shell/MainMenu.h"

#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"

#include "platform/SingleInstance.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include "support/TestUtil.h"

#include <QElapsedTimer>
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

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearSettings(); }
    void TearDown() override {
        test::clearSettings();
        // These paths are derived from the instance name alone, so the temporary folder does not
        // take the files along when it is removed.
        QFile::remove(SingleInstance::lockFilePath(name));
        QFile::remove(SingleInstance::socketPath(name));
    }

    // The delegate is declared last and so destroyed first, while the lists and windows its
    // callbacks write to still exist.
    struct Copy {
        std::shared_ptr<test::RecordingWindowFactory> windows = std::make_shared<test::RecordingWindowFactory>();
        QStringList steps;
        QStringList alerts;
        std::unique_ptr<AppDelegate> delegate;
    };

    // A copy of the program with its own lock name, store file and keychain service.
    std::unique_ptr<Copy> makeCopy(const QString& storeFile = QStringLiteral("Corvat.sqlite")) {
        auto copy = std::make_unique<Copy>();
        AppDelegate::Options options;
        options.instanceName = name;
        options.storePath = folder.filePath(storeFile);
        // Loopback addresses keep the requests of a signed-in copy on this machine.
        options.serviceBase = QUrl(u"http://127.0.0.1:9/v1/"_s);
        options.githubBase = QUrl(u"http://127.0.0.1:9/"_s);
        // The callbacks hold a plain pointer: the Copy sits on the heap, so its address survives
        // moves of the unique_ptr, and it owns the delegate that holds the callbacks.
        Copy* raw = copy.get();
        options.launchStep = [raw](const QString& step) { raw->steps.append(step); };
        options.storeAlert = [raw](const QString& text) { raw->alerts.append(text); };
        options.presentLayer.windows = copy->windows;
        options.presentLayer.keychainService = service;
        options.presentLayer.browserCapture.scriptPath = test::writeBrowserScript(folder, std::nullopt, {});
        options.presentLayer.isApplicationActive = [] { return true; };
        // Replaced by calls that do nothing, so that neither quitting nor relaunching touches the
        // test process.
        options.presentLayer.quit = [] {};
        options.presentLayer.relaunch = [](const QString&, int) { return true; };
        copy->delegate = std::make_unique<AppDelegate>(std::move(options));
        return copy;
    }

    // Signing in needs both halves, the user name in the settings and the token in the keychain
    // under this fixture's service. Call it before launch(), which is when the copy starts to look
    // for them.
    void signInSettings(bool hideDockIcon = false) {
        auto suite = CVTDefaults::suite();
        suite->setObject(CVTDefaultsUsername, kUser);
        suite->setBool(KCVTDefaultsHideDockIcon, hideDockIcon);
        suite->synchronize();
        ASSERT_TRUE(test::writeKeychain(service, kUser, kToken)) << "the Secret Service is not reachable";
    }

    // The layer is null before launch() and stays null when a launch ends early, so it is checked
    // before it is asked.
    static bool signedIn(const Copy& copy) {
        return copy.delegate->presentLayer() && copy.delegate->presentLayer()->isSignedIn();
    }

    // A fresh name for each test keeps these copies apart from a running program and from other
    // tests. Id128 writes the identifier as 32 hex digits without braces or dashes.
    const QString name = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString service = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir folder;
};

TEST_F(AppDelegateTest, LaunchOrderWithTheDockIconShownAndHidden) {
    const QStringList layers{AppDelegate::kStepMigrate, AppDelegate::kStepSingleInstance, AppDelegate::kStepSetUpStore,
                             AppDelegate::kStepInitLayer};
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "Dock icon hidden" : "Dock icon shown");
        signInSettings(hidden);
        auto copy = makeCopy();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(copy->delegate->launch({u"corvat"_s}), std::nullopt);
        if (!hidden) {
            EXPECT_EQ(copy->steps, layers + QStringList{AppDelegate::kStepActive});
        } else {
            // With the icon hidden, the active step has not happened yet when launch() returns; it
            // follows from the event loop.
            EXPECT_EQ(copy->steps, layers + QStringList{AppDelegate::kStepHideDockIcon});
            ASSERT_TRUE(waitUntil([&] { return copy->steps.contains(AppDelegate::kStepActive); }, 3000));
            // The clock started before launch(), so an activation that came without the delay
            // would fail here.
            EXPECT_GE(clock.elapsed(), 900);
        }
        ASSERT_TRUE(waitUntil([&] { return signedIn(*copy); }, 10000));
        // The windows are made in the delegate's context.
        ASSERT_FALSE(copy->windows->contexts.empty());
        for (AppContext* context : copy->windows->contexts) EXPECT_EQ(context, copy->delegate.get());
        EXPECT_EQ(copy->delegate->presentLayer()->statusItemManager()->mode(), CVTStatusItemModeLoggedIn);
        EXPECT_EQ(copy->windows->count(u"list.show"_s), 1);
        // The list window shows the main menu.
        ASSERT_TRUE(copy->windows->list);
        EXPECT_EQ(copy->windows->list->mainMenu, copy->delegate->mainMenu()->menu());
        // Both turns use the same instance name, so a copy still alive would make the next one
        // forward to it and quit. Removing the store lets the second turn start from an empty
        // folder as well.
        copy.reset();
        QFile::remove(folder.filePath(u"Corvat.sqlite"_s));
    }
}

TEST_F(AppDelegateTest, StartsSignedOutWithoutAUserName) {
    auto copy = makeCopy();
    ASSERT_EQ(copy->delegate->launch({u"corvat"_s}), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return copy->windows->count(u"login.show"_s) == 1; }));
    EXPECT_EQ(copy->delegate->presentLayer()->statusItemManager()->mode(), CVTStatusItemModeLoggedOut);
    EXPECT_EQ(copy->windows->list, nullptr);
}

TEST_F(AppDelegateTest, SecondCopyForwardsItsUrlOrAReopenAndQuitsBeforeTheStore) {
    signInSettings();
    auto first = makeCopy();
    ASSERT_EQ(first->delegate->launch({u"corvat"_s}), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return signedIn(*first); }, 10000));

    // Its own store file name makes the check below mean something: the first copy has already
    // created Corvat.sqlite, but second.sqlite could only come from this copy.
    auto second = makeCopy(QStringLiteral("second.sqlite"));
    EXPECT_EQ(
        second->delegate->launch({u"corvat"_s, u"corvat://add?url=https%3A%2F%2Fexample.org%2F&title=Ex%20ample"_s}),
        0);
    // The list ends before the store and layer steps, so a forwarded launch never opens the store;
    // its exit code is 0.
    EXPECT_EQ(second->steps,
              (QStringList{AppDelegate::kStepMigrate, AppDelegate::kStepSingleInstance, AppDelegate::kStepForwarded}));
    EXPECT_FALSE(QFile::exists(folder.filePath(u"second.sqlite"_s)));
    EXPECT_EQ(second->delegate->presentLayer(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return !first->windows->editors.empty(); }));
    auto editor = first->windows->lastEditor();
    EXPECT_EQ(editor->type, CVTUpdateType::Add);
    EXPECT_EQ(editor->draft.url, u"https://example.org/"_s);
    EXPECT_EQ(editor->draft.title, u"Ex ample"_s);

    auto third = makeCopy(QStringLiteral("third.sqlite"));
    // With no URL among the arguments, the first copy is asked to bring up its list window instead
    // of an editor.
    EXPECT_EQ(third->delegate->launch({u"corvat"_s}), 0);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"third.sqlite"_s)));
    EXPECT_TRUE(waitUntil([&] { return first->windows->count(u"list.showAndCenter"_s) == 1; }));
}

TEST_F(AppDelegateTest, UrlEventBeforeTheLayersIsRetriedOnceTwoSecondsLater) {
    signInSettings();
    const QString event = QStringLiteral("corvat://add?url=https%3A%2F%2Fretry.example%2F&title=Retry");
    auto early = makeCopy();
    // The layers do not exist before launch(), so the event can only be put off.
    early->delegate->handleURLEvent(event);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(early->delegate->launch({u"corvat"_s}), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return signedIn(*early); }, 10000));
    // Being signed in does not bring the retry forward; the event still waits for its time.
    EXPECT_TRUE(early->windows->editors.empty());
    ASSERT_TRUE(waitUntil([&] { return !early->windows->editors.empty(); }, 4000));
    // The clock starts just after the event was handed in. 1900 leaves 100 ms below the two
    // seconds, the 5 percent by which a coarse Qt timer may be early.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(early->windows->lastEditor()->draft.url, u"https://retry.example/"_s);
    // Gives up the instance name. The last copy in this test launches under the same one and would
    // otherwise forward to this copy and quit.
    early.reset();

    // No layers by the retry either: the event is dropped.
    auto never = makeCopy();
    never->delegate->handleURLEvent(event);
    // Long enough to pass the retry at two seconds.
    test::spin(2300);
    EXPECT_TRUE(never->windows->editors.empty());

    // A malformed event is dropped at once.
    auto copy = makeCopy(QStringLiteral("other.sqlite"));
    ASSERT_EQ(copy->delegate->launch({u"corvat"_s}), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return signedIn(*copy); }, 10000));
    // "%ZZ" is no valid percent escape, and "other" in the next call is not the add action. The
    // copy is signed in by now, so nothing but their form can keep these events from opening an
    // editor.
    copy->delegate->handleURLEvent(QStringLiteral("corvat://add?url=%ZZ"));
    copy->delegate->handleURLEvent(QStringLiteral("corvat://other?url=https%3A%2F%2Fx.example%2F"));
    test::spin(50);
    EXPECT_TRUE(copy->windows->editors.empty());
}

TEST_F(AppDelegateTest, StoreThatCannotOpenIsLeftAloneAndTheUserTold) {
    const QByteArray junk = "this is not a database, and it stays as it is\n";
    {
        // The inner block closes the file, which flushes the bytes to disk before launch() tries
        // to open it as a store.
        QFile file(folder.filePath(u"Corvat.sqlite"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    auto copy = makeCopy();
    // The exit code is 1, unlike the 0 of a forwarded launch, and no layer is made.
    EXPECT_EQ(copy->delegate->launch({u"corvat"_s}), 1);
    EXPECT_EQ(copy->alerts, QStringList{StringTable::text("Alert_Store_Cannot_Open")});
    EXPECT_EQ(copy->delegate->presentLayer(), nullptr);
    QFile file(folder.filePath(u"Corvat.sqlite"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The user's file has to stay byte for byte as it was, neither replaced by a new store nor cut
    // short.
    EXPECT_EQ(file.readAll(), junk);
}

}  // namespace
