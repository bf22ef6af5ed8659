// The list window's key commands: the bookmark table's key delegate, the window's key monitor
// and the Ctrl-key shortcut hints.

#include "listwindow/ListWindowController.h"

#include "listwindow/ListImages.h"
#include "listwindow/ListWindowKeyMonitor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace corvat {

namespace {

// How many visible rows a digit can reach; 0 stands for the last of them.
constexpr int kHintedRows = 10;

}  // namespace

void ListWindowController::configKeyCommands() {
    listTableView_->setKeyEventDelegate(this);
    mainWindow_->installEventFilter(this);  // activation, for the key monitor
    // The monitor is a child of this controller and goes with it. It has to exist before
    // initKeyEventMonitor installs it.
    keyMonitor_ = new ListWindowKeyMonitor(*this, this);
    initKeyEventMonitor();
}

// eventMonitor_ is set while the filter sits on the application and null otherwise. Setup and
// later activations both come here, so a filter already installed is taken off first.
void ListWindowController::initKeyEventMonitor() {
    if (eventMonitor_) qApp->removeEventFilter(eventMonitor_);
    qApp->installEventFilter(keyMonitor_);
    eventMonitor_ = keyMonitor_;
}

void ListWindowController::windowDidBecomeKey() { initKeyEventMonitor(); }

// The application-wide filter comes off while the window is inactive. keyMonitor_ itself is kept,
// so the next activation can install it again.
void ListWindowController::windowDidResignKey() {
    if (!eventMonitor_) return;
    qApp->removeEventFilter(eventMonitor_);
    eventMonitor_ = nullptr;
}

void ListWindowController::blankPressedInTableView(CVTTableView*) { editPost(); }

void ListWindowController::enterPressedInTableView(CVTTableView*) { enterPressedInTableView(); }

void ListWindowController::deletePressedInTableView(CVTTableView*) { deletePressedInTableView(); }

void ListWindowController::commandFPressedInTableView(CVTTableView*) {
    searchField_->setFocus(Qt::ShortcutFocusReason);
}

void ListWindowController::moveUpPressedInTableView(CVTTableView*) {
    // From the first row the focus passes up to the search field; from other rows nothing happens
    // here.
    if (listTableView_->selectedRow() == 0) searchField_->setFocus(Qt::OtherFocusReason);
}

void ListWindowController::moveToTopPressedInTableView(CVTTableView*) {
    if (items().empty()) return;
    listTableView_->selectRow(0);
    listTableView_->scrollRowToVisible(0);
}

void ListWindowController::moveToBottomPressedInTableView(CVTTableView*) {
    if (items().empty()) return;
    // The check above keeps this from becoming -1 on an empty list.
    const int last = int(items().size()) - 1;
    listTableView_->selectRow(last);
    listTableView_->scrollRowToVisible(last);
}

void ListWindowController::commandCPressedInTableView(CVTTableView*) { copyShareUrl(); }

void ListWindowController::commandRPressedInTableView(CVTTableView*) {}

void ListWindowController::commandNPressedInTableView(CVTTableView*) { emit addPostRequested(); }

void ListWindowController::commandTPressedInTableView(CVTTableView*) { toggleTagView(); }

// Digits count visible rows from 1: with row 20 first on screen, 3 picks row 22. Both 0 and the 10
// that the key monitor sends for the zero key mean the tenth row, here 29.
void ListWindowController::commandNumberRPressedInTableView(CVTTableView* table, int number) {
    if (number < 0 || number > kHintedRows) return;
    const int position = number == 0 ? kHintedRows - 1 : number - 1;
    // A row partly scrolled out at the top counts as the first visible one.
    const int target = listTableView_->visibleRows().first + position;
    if (target >= int(items().size())) return;
    CVTTableView* view = table ? table : listTableView_;
    view->selectRow(target);
    view->scrollRowToVisible(target);
    // Opening works on the selected bookmark, so the row has to be selected before this call.
    enterPressedInTableView(listTableView_);
}

void ListWindowController::commandKeyDown() { displayShortcutHint(); }

void ListWindowController::commandKeyUp() { dismissShotcutHint(); }

// The rows and the tag button change together; dismissShortcutHint has to undo both.
void ListWindowController::displayShortcutHint() {
    rows_->setShowShortcutHint(true);
    tagButton_->setIcon(ListImages::icon(QStringLiteral("shortcut-tag")));
}

void ListWindowController::dismissShortcutHint() {
    rows_->setShowShortcutHint(false);
    tagButton_->setIcon(ListImages::icon(QStringLiteral("Menu")));
}

void ListWindowController::dismissShotcutHint() { dismissShortcutHint(); }

}  // namespace corvat
