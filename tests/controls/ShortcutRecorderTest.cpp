/*
 * Exercises a widget that records one key chord and stores it as text under a defaults key. The
 * fixture binds a recorder to a test key in an active window, beside a second widget that can take
 * the focus. Tests start recording with a click, send key events and then compare the stored text,
 * the signals and the recording state. Where an X display is available, a further test follows how
 * the program's global shortcuts are released during recording and taken back afterwards.
 */
#include "controls/ShortcutRecorder.h"

#include "platform/GlobalShortcut.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

const QString kKey = QStringLiteral("ShortcutRecorderTestKey");

TEST(ShortcutRecorder, AcceptsOnlyChordsWithCtrlAltOrMetaOrFunctionKeys) {
    const struct {
        QKeyCombination chord;
        bool acceptable;
    } cases[] = {
        {Qt::CTRL | Qt::ALT | Qt::Key_K, true},
        {Qt::CTRL | Qt::Key_Comma, true},
        {Qt::ALT | Qt::Key_1, true},
        {Qt::META | Qt::Key_K, true},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_K, true},
        {QKeyCombination(Qt::Key_F5), true},
        {Qt::SHIFT | Qt::Key_F12, true},
        {QKeyCombination(Qt::Key_K), false},
        {Qt::SHIFT | Qt::Key_K, false},
        {QKeyCombination(Qt::Key_Space), false},
        {QKeyCombination(Qt::Key_Return), false},
        {QKeyCombination(Qt::Key_Escape), false},
    };
    for (const auto& c : cases) {
        // Names the chord in a failure message, since the loop would otherwise not tell which case
        // failed.
        SCOPED_TRACE(QKeySequence(c.chord).toString().toStdString());
        EXPECT_EQ(ShortcutRecorder::isAcceptable(c.chord), c.acceptable);
    }
}

class ShortcutRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Defaults may outlive a test, so the key is cleared both before and after each one.
        UserDefaults::standard().removeObject(kKey);
        // Without a display the pointer stays null and the recorder is built with null; the other
        // tests still run that way.
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) shortcuts = std::make_unique<GlobalShortcut>(QString());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        recorder = new ShortcutRecorder(shortcuts.get(), window.get());
        other = new QWidget(window.get());
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(recorder);
        layout->addWidget(other);
        recorder->bindDefaultsKey(kKey);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // A window that opens does not start recording; each test starts it itself.
        EXPECT_FALSE(recorder->isRecording());
    }
    void TearDown() override {
        // Deletes the recorder, a child of the window, before the key is removed and while the
        // GlobalShortcut it was given still exists.
        window.reset();
        UserDefaults::standard().removeObject(kKey);
    }

    // Recording is awaited because it need not have begun when the click returns. A failed
    // assertion here leaves just this helper, not the calling test.
    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isRecording(); }));
    }

    // Declared before the window so that it is destroyed after it, even without TearDown.
    std::unique_ptr<GlobalShortcut> shortcuts;
    std::unique_ptr<QWidget> window;
    ShortcutRecorder* recorder = nullptr;
    QWidget* other = nullptr;
};

TEST_F(ShortcutRecorderTest, StoresTheFirstChordAndEndsRecording) {
    QSignalSpy recorded(recorder, &ShortcutRecorder::shortcutRecorded);
    startRecording();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(recorded.count(), 1);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));

    // A second chord is not added to the first.
    QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("Ctrl+Alt+K"));
    // A QKeySequence can hold up to four chords, so the count shows that the second was not
    // appended.
    EXPECT_EQ(recorder->keySequence().count(), 1);
}

TEST_F(ShortcutRecorderTest, RefusesABareKeyAndKeepsRecording) {
    // A value stored beforehand makes it visible that a refused key neither overwrites nor clears
    // it.
    UserDefaults::standard().setObject(kKey, QStringLiteral("Ctrl+Alt+B"));
    QSignalSpy refused(recorder, &ShortcutRecorder::shortcutRefused);
    startRecording();
    QTest::keyClick(recorder, Qt::Key_K);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ShiftModifier);
    // One refusal for K and one for Shift+K: Shift alone does not make a letter acceptable. Each
    // signal's first argument carries a text, checked on the first.
    EXPECT_EQ(refused.count(), 2);
    EXPECT_FALSE(refused.first().first().toString().isEmpty());
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("Ctrl+Alt+B"));
    EXPECT_TRUE(recorder->isRecording());

    // A function key needs no modifier; a modifier alone records nothing.
    QTest::keyClick(recorder, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("Ctrl+Alt+B"));
    // No new click is needed, as the refusals and the lone Ctrl left the recorder recording.
    QTest::keyClick(recorder, Qt::Key_F5);
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("F5"));
}

TEST_F(ShortcutRecorderTest, ShowsTheStoredShortcutAndFollowsIt) {
    // The value is changed behind the recorder's back; the binding made in SetUp must bring it
    // through without any recording.
    UserDefaults::standard().setObject(kKey, QStringLiteral("Ctrl+Alt+B"));
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
    UserDefaults::standard().removeObject(kKey);
    EXPECT_TRUE(recorder->keySequence().isEmpty());
}

TEST_F(ShortcutRecorderTest, ProgramsGrabsAreReleasedWhileRecording) {
    if (!shortcuts || !shortcuts->isConnected()) GTEST_SKIP() << "no X display";
    const QString hotKey = QStringLiteral("ShortcutRecorderTestHotKey");
    // The chord is stored first, because registration is given the key and a handler but no chord.
    UserDefaults::standard().setObject(hotKey, QStringLiteral("Ctrl+Alt+M"));
    shortcuts->registerShortcut(hotKey, [] {});
    ASSERT_TRUE(shortcuts->isRegistered(hotKey));

    startRecording();
    // A chord still grabbed by the program would go to its handler and could not be recorded.
    EXPECT_FALSE(shortcuts->isRegistered(hotKey));
    // Moving the focus away ends recording without a chord, and the grab has to come back on this
    // path as well.
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isRecording(); }));
    EXPECT_TRUE(shortcuts->isRegistered(hotKey));

    // Recording a chord gives them back too, and a hidden recorder holds nothing.
    startRecording();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(shortcuts->isRegistered(hotKey));
    startRecording();
    window->hide();
    // Checked without waiting, so the grabs must be back by the time hide() returns.
    EXPECT_TRUE(shortcuts->isRegistered(hotKey));
    // TearDown clears just kKey, so the extra shortcut and its stored value are removed here.
    shortcuts->unregisterShortcut(hotKey);
    UserDefaults::standard().removeObject(hotKey);
}

}  // namespace
