#pragma once

#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QString>

namespace corvat {

class GlobalShortcut;

// Records one global hot key into a standard-defaults key (QKeySequence portable text). It records
// while it has the focus, and meanwhile the program's own grabs are released so that a combination
// the program holds reaches it. It keeps the first chord only and refuses one without Ctrl, Alt or
// Meta (function keys aside): a grab of a bare key would take that key from every program.
class ShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT
public:
    // shortcuts: whose grabs are released while recording (may be none).
    explicit ShortcutRecorder(GlobalShortcut* shortcuts = nullptr, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // Shows the key's shortcut, follows its changes, and records into it.
    void bindDefaultsKey(const QString& defaultsKey);
    QString defaultsKey() const { return defaultsKey_; }
    bool isRecording() const { return recording_; }

    // Whether a chord can be a global hot key.
    static bool isAcceptable(QKeyCombination chord);

signals:
    // A chord was stored under the key.
    void shortcutRecorded(const QKeySequence& shortcut);
    // A chord was refused; the text says why (plain text).
    void shortcutRefused(const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startRecording();
    void stopRecording();
    void showStored();

    GlobalShortcut* shortcuts_;
    QString defaultsKey_;
    bool recording_ = false;
};

}  // namespace corvat
