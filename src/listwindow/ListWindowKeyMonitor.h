#pragma once

#include <QObject>

class QKeyEvent;

namespace corvat {

class ListWindowController;

// The list window's key monitor: an application event filter that sees the window's key presses
// and modifier changes before any of its views. Typing goes to the search field, Ctrl-T and
// Ctrl-digit act for the whole window, and the left Ctrl key shows and ends the shortcut hints.
// Events of other windows pass untouched. The controller installs it while its window is active.
class ListWindowKeyMonitor final : public QObject {
    Q_OBJECT
public:
    explicit ListWindowKeyMonitor(ListWindowController& controller, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the event was handled here and goes no further.
    bool handle(const QKeyEvent& event, bool modifierChange);
    bool textInputHasFocus() const;
    // False when the key types nothing and is left alone.
    bool redirectToSearchField(const QKeyEvent& event);

    ListWindowController& controller_;
};

}  // namespace corvat
