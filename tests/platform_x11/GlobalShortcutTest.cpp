/*
 * Exercises global shortcuts against a real X server, from the parsing of shortcut text to a
 * handler's call. The fixture's tests store shortcut text in the user defaults, register a handler
 * under the same key, press keys through xdotool and wait for the handler's count to move. A
 * second X client probes which combinations are still free, since the server refuses a grab that
 * another client holds. Tests without the fixture cover the parsing alone and the behaviour when
 * no display can be opened. The fixture skips its tests when DISPLAY is unset or empty.
 */
#include "platform/GlobalShortcut.h"
#include "platform/KeyMapping.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using corvat::GlobalShortcut;
using corvat::KeyCombination;
using corvat::UserDefaults;
using corvat::test::waitUntil;

namespace {

// The X modifier bits the mapping must yield; Alt is expected on Mod1 and Meta on Mod4.
constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kControl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kAlt = XCB_MOD_MASK_1;
constexpr std::uint16_t kMeta = XCB_MOD_MASK_4;

TEST(KeyMapping, MapsTheFirstCombinationToKeysymAndModifiers) {
    // Letters map to the lower-case keysym even with Shift, which appears only in the mask:
    // "Ctrl+Alt+Shift+Meta+Z" gives XK_z with all four bits. Of a sequence such as "Ctrl+B,
    // Ctrl+C" only the first combination counts.
    const struct {
        const char* text;
        std::uint32_t keysym;
        std::uint16_t modifiers;
    } cases[] = {
        {"Ctrl+Alt+B", XK_b, kControl | kAlt},
        {"Meta+Shift+F5", XK_F5, kMeta | kShift},
        {"Ctrl+Alt+Shift+Meta+Z", XK_z, kControl | kAlt | kShift | kMeta},
        {"A", XK_a, 0},
        {"Ctrl+0", XK_0, kControl},
        {"Alt+9", XK_9, kAlt},
        {"F1", XK_F1, 0},
        {"Ctrl+F12", XK_F12, kControl},
        {"Shift+F35", XK_F35, kShift},
        {"Ctrl+Left", XK_Left, kControl},
        {"Ctrl+Right", XK_Right, kControl},
        {"Alt+Up", XK_Up, kAlt},
        {"Meta+Down", XK_Down, kMeta},
        {"Ctrl+PgUp", XK_Prior, kControl},
        {"Ctrl+Space", XK_space, kControl},
        {"Alt+Esc", XK_Escape, kAlt},
        {"Ctrl+Return", XK_Return, kControl},
        {"Ctrl+,", XK_comma, kControl},
        {"Ctrl+B, Ctrl+C", XK_b, kControl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto combination = corvat::keyCombinationForText(QString::fromLatin1(c.text));
        ASSERT_TRUE(combination.has_value());
        EXPECT_EQ(combination->keysym, c.keysym);
        EXPECT_EQ(combination->modifiers, c.modifiers);
    }
    EXPECT_EQ(corvat::keyCombinationForSequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B)),
              (KeyCombination{XK_b, std::uint16_t(kControl | kAlt)}));
}

TEST(KeyMapping, NothingForEmptyOrUnmappableText) {
    // Modifiers alone, unknown key names and plain words must yield no combination, rather than
    // one with a keysym of 0 that might later be grabbed.
    for (const char* text : {"", "Ctrl+", "Ctrl", "Ctrl+Alt", "Shift", "Ctrl+Frobnicate", "Hello world"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(corvat::keyCombinationForText(QString::fromLatin1(text)).has_value());
    }
    EXPECT_FALSE(corvat::keyCombinationForSequence(QKeySequence()).has_value());
}

// Runs xdotool, which sends the keys through XTEST: passive grabs take them like real presses.
void xdotool(const QStringList& arguments) {
    // The fatal assertions need a void function and end only this one: a failure is recorded for
    // the running test, but the caller goes on. Waiting for the exit keeps the key presses of
    // successive calls in order.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void pressKeys(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

// Turns lock keys on for its lifetime (each press toggles a lock).
class LocksOn {
public:
    // The same key press turns a lock on here and off again in the destructor, so the locks must
    // be off beforehand.
    explicit LocksOn(const QStringList& keys) : keys_(keys) { xdotool(QStringList{QStringLiteral("key")} + keys_); }
    ~LocksOn() { xdotool(QStringList{QStringLiteral("key")} + keys_); }

private:
    QStringList keys_;
};

// The handler holds a pointer to its Counter, which must therefore stay in place for as long as
// the handler can be called.
struct Counter {
    int count = 0;
    std::function<void()> handler() {
        return [this] { ++count; };
    }
};

// A second X client, to hold grabs of its own.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        // Grabs are placed on the root window of the first screen, so they apply whichever window
        // has the focus.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        // Closing the connection also frees its grabs. A test can thus probe with a temporary
        // OtherClient(), whose grab is gone again at the end of the statement.
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool ok() const { return !xcb_connection_has_error(connection_); }

    // Whether the server granted the grab of the key with exactly these modifiers.
    bool grab(xcb_keysym_t keysym, std::uint16_t modifiers) {
        // The list of key codes is allocated for the caller, who must free it; it is null when no
        // key types the keysym. Only the first code is tried.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        if (!codes) return false;
        const xcb_keycode_t code = codes[0];
        std::free(codes);
        // The checked request waits for the server's answer. A key and modifier state already
        // grabbed by another client comes back as an error, a granted grab as null.
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_grab_key_checked(connection_, 1, root_, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    // The keyboard's modifier state, lock modifiers included.
    std::uint16_t modifierState() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        // The low eight bits are Shift, Lock, Control and Mod1 to Mod5; the mouse buttons start at
        // 0x100 and are cut off. A failed query reads as no modifiers.
        return mask & 0xff;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

class GlobalShortcutX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies may count on a display.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
        // The X server resets itself whenever its last client leaves, losing grabs and lock
        // states and refusing connections meanwhile; one client stays for the whole run.
        static OtherClient* const keeper = new OtherClient;
        ASSERT_TRUE(keeper->ok());
    }
    void TearDown() override {
        // Removes what store() wrote, so that a shortcut kept in the defaults does not reach the
        // next test.
        for (const QString& key : keys_) UserDefaults::standard().removeObject(key);
    }

    // A defaults key holding the shortcut text, removed after the test.
    QString store(const QString& key, const QString& shortcut) {
        keys_ << key;
        UserDefaults::standard().setObject(key, shortcut);
        return key;
    }

    // Presses the keys, then a sentinel shortcut: once the sentinel has fired, every earlier press
    // has been handled, so a count that did not move means the keys were not taken.
    void pressKeysThenSentinel(GlobalShortcut& shortcuts, const QString& keys) {
        // The sentinel is registered on first use with the object under test. It takes Ctrl+Alt+S,
        // so no test may use that combination for its own shortcut.
        if (!shortcuts.isRegistered(sentinelKey_)) {
            store(sentinelKey_, QStringLiteral("Ctrl+Alt+S"));
            shortcuts.registerShortcut(sentinelKey_, sentinel_.handler());
            ASSERT_TRUE(shortcuts.isRegistered(sentinelKey_));
        }
        // The count is read before any key is pressed, so a sentinel call left over from an
        // earlier round cannot end the wait.
        const int before = sentinel_.count;
        pressKeys(keys);
        pressKeys(QStringLiteral("ctrl+alt+s"));
        ASSERT_TRUE(waitUntil([&] { return sentinel_.count > before; }));
    }

    QStringList keys_;
    const QString sentinelKey_ = QStringLiteral("GlobalShortcutTestSentinel");
    // As a fixture member this outlives the GlobalShortcut objects, which are local to the test
    // bodies and hold its handler.
    Counter sentinel_;
};

TEST_F(GlobalShortcutX11, StoredShortcutFiresOnPressOnTheMainThread) {
    // The first text goes into the defaults, the second is the same combination as xdotool spells
    // it, where Meta is "super".
    const struct {
        const char* shortcut;
        const char* keys;
    } cases[] = {
        {"Ctrl+Alt+B", "ctrl+alt+b"},
        {"Meta+Shift+F5", "super+shift+F5"},
        {"Ctrl+Left", "ctrl+Left"},
        {"Alt+7", "alt+7"},
    };
    GlobalShortcut shortcuts{QString()};
    ASSERT_TRUE(shortcuts.isConnected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcut);
        const QString key = store(QStringLiteral("GlobalShortcutTestFires"), QString::fromLatin1(c.shortcut));
        int calls = 0;
        // Starts false, so it turns true only if the handler ran, and ran on the thread of the
        // application object.
        bool onMainThread = false;
        shortcuts.registerShortcut(key, [&] {
            ++calls;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(shortcuts.isRegistered(key));
        pressKeys(QString::fromLatin1(c.keys));
        EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
        EXPECT_TRUE(onMainThread);
        // A second press shows that the grab outlasts its first use.
        pressKeys(QString::fromLatin1(c.keys));
        EXPECT_TRUE(waitUntil([&] { return calls == 2; }));
        // The handler refers to this round's calls and onMainThread, so it must be gone before
        // they are. The next round reuses the key with another shortcut.
        shortcuts.unregisterShortcut(key);
        EXPECT_FALSE(shortcuts.isRegistered(key));
    }
}

TEST_F(GlobalShortcutX11, SharedInstanceWorksOnTheSessionDisplay) {
    ASSERT_TRUE(GlobalShortcut::isSupported());
    const QString key = store(QStringLiteral("GlobalShortcutTestShared"), QStringLiteral("Ctrl+Alt+B"));
    Counter counter;
    GlobalShortcut::instance().registerShortcut(key, counter.handler());
    ASSERT_TRUE(GlobalShortcut::instance().isRegistered(key));
    pressKeys(QStringLiteral("ctrl+alt+b"));
    EXPECT_TRUE(waitUntil([&] { return counter.count == 1; }));
    // The shared instance lives on after the test, while the handler points to the local counter.
    GlobalShortcut::instance().unregisterShortcut(key);
}

TEST_F(GlobalShortcutX11, FiresWithLockModifiersOn) {
    GlobalShortcut shortcuts{QString()};
    const QString key = store(QStringLiteral("GlobalShortcutTestLocks"), QStringLiteral("Ctrl+Alt+N"));
    Counter counter;
    shortcuts.registerShortcut(key, counter.handler());
    ASSERT_TRUE(shortcuts.isRegistered(key));
    // An X grab matches only the exact modifier state. Ctrl+Alt is 0xc, but the press arrives as
    // 0x1c with Num Lock, 0xe with Caps Lock and 0x1e with both, and the shortcut must fire in
    // each case.
    const struct {
        const char* keys;
        std::uint16_t state;
    } cases[] = {
        {"Num_Lock", XCB_MOD_MASK_2},
        {"Caps_Lock", XCB_MOD_MASK_LOCK},
        {"Num_Lock Caps_Lock", XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
    };
    OtherClient observer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Lives for one round, so the locks go off again before the next row.
        const LocksOn on(QString::fromLatin1(c.keys).split(u' '));
        // Compares the whole state, which also catches a lock left over from the row before: with
        // Num Lock still on, the Caps Lock row would read 0x12 instead of 0x2.
        ASSERT_EQ(observer.modifierState(), c.state);
        const int before = counter.count;
        pressKeys(QStringLiteral("ctrl+alt+n"));
        EXPECT_TRUE(waitUntil([&] { return counter.count == before + 1; }));
    }
}

TEST_F(GlobalShortcutX11, FollowsTheStoredValue) {
    GlobalShortcut shortcuts{QString()};
    const QString key = store(QStringLiteral("GlobalShortcutTestFollows"), QStringLiteral("Ctrl+Alt+C"));
    Counter counter;
    shortcuts.registerShortcut(key, counter.handler());
    ASSERT_TRUE(shortcuts.isRegistered(key));

    // Only the stored value changes; the handler is not registered again, so the object has to
    // notice the change itself.
    UserDefaults::standard().setObject(key, QStringLiteral("Ctrl+Alt+D"));
    ASSERT_TRUE(shortcuts.isRegistered(key));
    // The old combination must no longer fire. The sentinel makes the unchanged count conclusive
    // without a fixed delay.
    pressKeysThenSentinel(shortcuts, QStringLiteral("ctrl+alt+c"));
    EXPECT_EQ(counter.count, 0);
    pressKeys(QStringLiteral("ctrl+alt+d"));
    EXPECT_TRUE(waitUntil([&] { return counter.count == 1; }));
    // The old combination is free for others again.
    EXPECT_TRUE(OtherClient().grab(XK_c, kControl | kAlt));

    // Removed: no grab, and the combination is free.
    UserDefaults::standard().removeObject(key);
    // Checked without waiting: the change must have taken effect by the time removeObject returns.
    EXPECT_FALSE(shortcuts.isRegistered(key));
    pressKeysThenSentinel(shortcuts, QStringLiteral("ctrl+alt+d"));
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(OtherClient().grab(XK_d, kControl | kAlt));

    // Stored again: the handler kept its place.
    UserDefaults::standard().setObject(key, QStringLiteral("Ctrl+Alt+E"));
    ASSERT_TRUE(shortcuts.isRegistered(key));
    pressKeys(QStringLiteral("ctrl+alt+e"));
    EXPECT_TRUE(waitUntil([&] { return counter.count == 2; }));

    // Empty text counts as removed.
    UserDefaults::standard().setObject(key, QString());
    EXPECT_FALSE(shortcuts.isRegistered(key));
    EXPECT_TRUE(OtherClient().grab(XK_e, kControl | kAlt));
}

TEST_F(GlobalShortcutX11, RegisteringAKeyAgainReplacesItsHandlerAndGrab) {
    GlobalShortcut shortcuts{QString()};
    const QString key = store(QStringLiteral("GlobalShortcutTestTwice"), QStringLiteral("Ctrl+Alt+H"));
    Counter first;
    Counter second;
    shortcuts.registerShortcut(key, first.handler());
    // The second call must replace both the handler and the grab: one press then gives counts of 0
    // and 1, not 1 and 1.
    shortcuts.registerShortcut(key, second.handler());
    ASSERT_TRUE(shortcuts.isRegistered(key));
    pressKeysThenSentinel(shortcuts, QStringLiteral("ctrl+alt+h"));
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(second.count, 1);

    // Unregistering frees the one grab.
    shortcuts.unregisterShortcut(key);
    EXPECT_FALSE(shortcuts.isRegistered(key));
    // With the grab gone, a press must leave the count where it was.
    pressKeysThenSentinel(shortcuts, QStringLiteral("ctrl+alt+h"));
    EXPECT_EQ(second.count, 1);
    EXPECT_TRUE(OtherClient().grab(XK_h, kControl | kAlt));
}

TEST_F(GlobalShortcutX11, CombinationHeldByAnotherClientIsNotRegistered) {
    // Must live to the end of the test, since its grab of Ctrl+Alt+G goes with its connection.
    OtherClient other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.grab(XK_g, kControl | kAlt));

    GlobalShortcut shortcuts{QString()};
    const QString key = store(QStringLiteral("GlobalShortcutTestTaken"), QStringLiteral("Ctrl+Alt+G"));
    Counter counter;
    shortcuts.registerShortcut(key, counter.handler());
    // The other client holds only the plain state 0xc. Had the object kept its grab for Caps Lock,
    // 0xe, the probe that follows would be refused.
    EXPECT_FALSE(shortcuts.isRegistered(key));
    // None of the lock variants was kept either.
    EXPECT_TRUE(OtherClient().grab(XK_g, kControl | kAlt | XCB_MOD_MASK_LOCK));

    // The object goes on working for other combinations.
    const QString free = store(QStringLiteral("GlobalShortcutTestFree"), QStringLiteral("Ctrl+Alt+J"));
    Counter freeCounter;
    shortcuts.registerShortcut(free, freeCounter.handler());
    ASSERT_TRUE(shortcuts.isRegistered(free));
    pressKeys(QStringLiteral("ctrl+alt+j"));
    EXPECT_TRUE(waitUntil([&] { return freeCounter.count == 1; }));
    EXPECT_EQ(counter.count, 0);
}

// While a recorder records, the program holds none of its grabs; they come back, following any
// change made meanwhile, with the last resume.
TEST_F(GlobalShortcutX11, SuspendedGrabsAreReleasedAndComeBack) {
    GlobalShortcut shortcuts{QString()};
    const QString key = store(QStringLiteral("GlobalShortcutTestSuspend"), QStringLiteral("Ctrl+Alt+K"));
    Counter counter;
    shortcuts.registerShortcut(key, counter.handler());
    ASSERT_TRUE(shortcuts.isRegistered(key));

    // Suspensions are counted: two calls here need two resumes below, so that nested recorders do
    // not end each other's suspension.
    shortcuts.suspendGrabs();
    shortcuts.suspendGrabs();
    EXPECT_TRUE(shortcuts.isSuspended());
    // While suspended, a key counts as not registered, although its handler is kept for the
    // resume.
    EXPECT_FALSE(shortcuts.isRegistered(key));
    EXPECT_TRUE(OtherClient().grab(XK_k, kControl | kAlt));
    // A change while suspended is taken, but not grabbed yet.
    UserDefaults::standard().setObject(key, QStringLiteral("Ctrl+Alt+L"));
    EXPECT_FALSE(shortcuts.isRegistered(key));
    EXPECT_TRUE(OtherClient().grab(XK_l, kControl | kAlt));

    // The first of two resumes must change nothing yet.
    shortcuts.resumeGrabs();
    EXPECT_TRUE(shortcuts.isSuspended());
    EXPECT_FALSE(shortcuts.isRegistered(key));
    shortcuts.resumeGrabs();
    EXPECT_FALSE(shortcuts.isSuspended());
    ASSERT_TRUE(shortcuts.isRegistered(key));
    // The grab that comes back is for Ctrl+Alt+L, the value stored during the suspension, not for
    // the original Ctrl+Alt+K.
    pressKeys(QStringLiteral("ctrl+alt+l"));
    EXPECT_TRUE(waitUntil([&] { return counter.count == 1; }));
    // An extra resume does nothing.
    shortcuts.resumeGrabs();
    // Had the extra resume upset the count, the grab might be lost here.
    EXPECT_TRUE(shortcuts.isRegistered(key));
}

TEST(GlobalShortcutNoDisplay, UnopenableDisplayIsUnsupportedAndHarmless) {
    GlobalShortcut shortcuts{QStringLiteral(":999")};
    EXPECT_FALSE(shortcuts.isConnected());
    // The stored text is valid, so only the missing display can keep the key from being
    // registered.
    UserDefaults::standard().setObject(QStringLiteral("GlobalShortcutTestNoDisplay"), QStringLiteral("Ctrl+Alt+B"));
    shortcuts.registerShortcut(QStringLiteral("GlobalShortcutTestNoDisplay"), [] {});
    EXPECT_FALSE(shortcuts.isRegistered(QStringLiteral("GlobalShortcutTestNoDisplay")));
    // There is no fixture here to remove the value. Unregistering after it is gone must do no
    // harm, even though nothing was ever grabbed.
    UserDefaults::standard().removeObject(QStringLiteral("GlobalShortcutTestNoDisplay"));
    shortcuts.unregisterShortcut(QStringLiteral("GlobalShortcutTestNoDisplay"));
}

// Run only in a child process without DISPLAY, by the test below.
TEST(GlobalShortcutNoDisplay, DISABLED_ChildWithoutDisplay) {
    // The shared instance has to be created without a display, which needs a fresh process: in the
    // parent an earlier test may have used it already.
    EXPECT_FALSE(GlobalShortcut::isSupported());
    GlobalShortcut::instance().registerShortcut(QStringLiteral("GlobalShortcutTestChild"), [] {});
    EXPECT_FALSE(GlobalShortcut::instance().isRegistered(QStringLiteral("GlobalShortcutTestChild")));
}

TEST(GlobalShortcutNoDisplay, UnsupportedWithoutDisplay) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(environment);
    // Starts this same test program again. The filter picks the one child test, and the other flag
    // is needed because its DISABLED_ prefix would otherwise keep it from running.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=GlobalShortcutNoDisplay.DISABLED_ChildWithoutDisplay")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough, since gtest also exits with 0 when the filter matches no
    // test; the summary line proves that one ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
