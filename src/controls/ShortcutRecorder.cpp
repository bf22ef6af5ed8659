/*
 * Records a single key chord into a user default. Gaining focus starts recording and suspends the
 * global grabs; storing a chord, losing focus, hiding or destruction ends it and resumes them. All
 * these paths go through startRecording and stopRecording, whose recording_ flag keeps suspend and
 * resume paired. What the field displays comes from the stored value through showStored.
 */
#include "controls/ShortcutRecorder.h"

#include "platform/GlobalShortcut.h"
#include "platform/KeyMapping.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QKeyEvent>

namespace corvat {

namespace {

// A modifier pressed on the way to a chord arrives as its own key event and must not be taken for
// the chord.
bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_unknown;
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(GlobalShortcut* shortcuts, QWidget* parent)
    : QKeySequenceEdit(parent), shortcuts_(shortcuts) {
    // Recording starts with a click only: a window that opens with the focus on a recorder would
    // otherwise hold the program's hot keys off for as long as it stays in front.
    setFocusPolicy(Qt::ClickFocus);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (!defaultsKey_.isEmpty() && key == defaultsKey_) showStored();
    });
}

// Without this, destroying a recorder in mid-recording would leave the grabs suspended. The
// GlobalShortcut must therefore outlive it.
ShortcutRecorder::~ShortcutRecorder() { stopRecording(); }

void ShortcutRecorder::bindDefaultsKey(const QString& defaultsKey) {
    defaultsKey_ = defaultsKey;
    showStored();
}

bool ShortcutRecorder::isAcceptable(QKeyCombination chord) {
    const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
    // Shift alone does not count: Ctrl+A passes and Shift+A is refused, while F5 passes even bare.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const int key = chord.key();
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    // Accepted even when ignored below, so that keys do not travel on to the parent widget.
    event->accept();
    if (!recording_ || defaultsKey_.isEmpty() || isModifierKey(event->key())) return;
    // Drops other flags such as the keypad's, which would otherwise become part of the stored
    // chord.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeyCombination chord(mods, Qt::Key(event->key()));
    const QKeySequence sequence(chord);
    if (!isAcceptable(chord)) {
        emit shortcutRefused(StringTable::text("Shortcut_Needs_Modifier"));
        // Recording goes on after a refusal, so another chord can be tried at once.
        return;
    }
    if (!keyCombinationForSequence(sequence)) {
        emit shortcutRefused(StringTable::text("Shortcut_Not_Usable"));
        return;
    }
    UserDefaults& standard = UserDefaults::standard();
    standard.setObject(defaultsKey_, sequence.toString(QKeySequence::PortableText));
    standard.synchronize();
    emit shortcutRecorded(sequence);
    // One chord is the whole shortcut: recording ends, and the grabs come back with it.
    clearFocus();
    // Clearing the focus normally ends recording through focusOutEvent already; this call covers a
    // widget without focus and otherwise does nothing.
    stopRecording();
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    startRecording();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusOutEvent(event);
    stopRecording();
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    QKeySequenceEdit::hideEvent(event);
    stopRecording();
}

void ShortcutRecorder::startRecording() {
    // An unbound recorder never starts, since it would hold the grabs off with nowhere to store a
    // chord.
    if (recording_ || defaultsKey_.isEmpty()) return;
    recording_ = true;
    if (shortcuts_) shortcuts_->suspendGrabs();
}

void ShortcutRecorder::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    if (shortcuts_) shortcuts_->resumeGrabs();
    // Puts the stored shortcut back on display, also when recording ended without a new chord.
    showStored();
}

void ShortcutRecorder::showStored() {
    const std::optional<QString> text =
        defaultsKey_.isEmpty() ? std::nullopt : UserDefaults::standard().stringForKey(defaultsKey_);
    // A missing value or an unbound recorder shows an empty field.
    setKeySequence(text ? QKeySequence::fromString(*text, QKeySequence::PortableText) : QKeySequence());
}

}  // namespace corvat
