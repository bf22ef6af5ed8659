#include "listwindow/ListWindowKeyMonitor.h"

#include "listwindow/ListWindowController.h"
#include "platform/KeyPosition.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <array>
#include <utility>

namespace corvat {

namespace {

using K = KeyPosition;

// The digit keys of the main row and the numbers they stand for.
constexpr std::array<std::pair<int, int>, 10> kDigitKeys{{
    {K::Digit1, 1},
    {K::Digit2, 2},
    {K::Digit3, 3},
    {K::Digit4, 4},
    {K::Digit6, 6},
    {K::Digit5, 5},
    {K::Digit7, 7},
    {K::Digit8, 8},
    {K::Digit9, 9},
    {K::Digit0, 10},
}};

constexpr std::uint32_t kAnyModifier =
    K::Command | K::Shift | K::CapsLock | K::Control | K::Option | K::Help | K::Function;

}  // namespace

ListWindowKeyMonitor::ListWindowKeyMonitor(ListWindowController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {}

bool ListWindowKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool modifierChange = KeyPosition::isModifierChange(*key);
    if (event->type() == QEvent::KeyRelease && !modifierChange) return false;
    QWidget* window = controller_.mainWindow();
    if (!window || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window) return false;
    // A key event the first receiver leaves travels on to its parents, and application filters
    // see it again at each; it is looked at once, at the widget with the focus.
    QWidget* focus = window->focusWidget();
    if (widget != (focus ? focus : window)) return false;
    return handle(*key, modifierChange);
}

bool ListWindowKeyMonitor::handle(const QKeyEvent& event, bool modifierChange) {
    const int code = KeyPosition::keyCode(event);
    // Caps Lock is a state, not a key held with this one: with it on, Space, Return and Delete
    // still act on the list and Ctrl-T and Ctrl-digits still work.
    const std::uint32_t flags = KeyPosition::modifierFlags(event) & ~std::uint32_t(K::CapsLock);
    if (modifierChange && code == K::LeftCommand) {
        if (flags & K::Command) controller_.commandKeyDown();
        else controller_.commandKeyUp();
        return true;
    }
    if (!(flags & kAnyModifier)) {
        if (modifierChange || code == K::Space || code == K::Return || code == K::Delete || textInputHasFocus())
            return false;
        return redirectToSearchField(event);
    }
    if (flags & K::Shift) {
        if (modifierChange || textInputHasFocus()) return false;
        return redirectToSearchField(event);
    }
    if (!(flags & K::Command)) return false;
    if (code == K::T) {
        controller_.toggleTagView();
        return true;
    }
    for (const auto& [digitCode, number] : kDigitKeys) {
        if (code == digitCode) {
            controller_.commandNumberRPressedInTableView(controller_.listTableView(), number);
            return true;
        }
    }
    return false;
}

bool ListWindowKeyMonitor::textInputHasFocus() const {
    const QWidget* focus = controller_.mainWindow()->focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

// The typed character becomes the whole search: the field shows it, takes the focus and the
// list is searched at once. The key has done its work then: passed on, it would reach the widget
// that had the focus (a Tab would move the focus on again). Characters that are not text (Tab,
// Escape) leave an empty field, which lists everything. Keys that type nothing at all
// (Shift-arrows, F-keys) stay with the focused view.
bool ListWindowKeyMonitor::redirectToSearchField(const QKeyEvent& event) {
    const QString characters = KeyPosition::characters(event);
    if (characters.isEmpty()) return false;
    QString text;
    for (const QChar character : characters) {
        if (character.isPrint()) text.append(character);
    }
    QLineEdit* field = controller_.searchField();
    field->setText(text);
    field->setFocus(Qt::OtherFocusReason);
    controller_.searchBykeyWord(text);
    return true;
}

}  // namespace corvat
