/*
 * Drives a real list window with synthetic key, mouse and activation events and checks where the
 * focus goes, which row is selected and which bookmark is opened or offered for editing. The
 * fixture's makeList() fills the store, builds the controller on it and waits until the window is
 * active. press() and key() then send events synchronously to the widget that has the focus, so
 * the expectations can follow at once. Folds run on after such a call returns, which is why
 * TearDown() waits both before and after closing what a test opened.
 */
#include "ListTestStore.h"

#include "listwindow/CVTListTableCellView.h"
#include "listwindow/FoldQueue.h"
#include "listwindow/ListImages.h"
#include "listwindow/ListWindowController.h"
#include "store/CVTDefaults.h"
#include "support/store/StoreTestContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::ListTestStore;

namespace {

// X key codes of the keys used here.
constexpr quint32 kXLeftCtrl = 37, kXRightCtrl = 105, kXUp = 111, kXDown = 116, kXT = 28, kXF = 41, kXN = 57;
constexpr quint32 kXReturn = 36, kXSpace = 65, kXBackspace = 22, kXTab = 23, kXEscape = 9;
// Indexed by the digit, not by the key's place on the keyboard: 0 sits to the right of 9, so index
// 0 holds the highest code, 19, while kXDigit[7] is 16.
constexpr quint32 kXDigit[10] = {19, 10, 11, 12, 13, 14, 15, 16, 17, 18};  // 0, 1, ... 9
constexpr quint32 kXKeypad4 = 83;

// The key presses that reach a widget.
class KeyArrivals : public QObject {
public:
    // Presses and releases go into the same list, so a key that is pressed and released shows up
    // twice.
    QList<int> keys;
    // Returning false lets the event go on to the watched widget, so recording does not change
    // what the test observes.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

// Holds the store, the window built on it and the numbers of the opened bookmarks. A test calls
// makeList() first; key(), focus() and hintOf() dereference the window without checking it.
class ListWindowKeyCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { CVTDefaults::suite()->setBool(CVTDefaultsShowUrl, false); }
    // The fold state is the whole program's: a tag panel or filter bar that a test opened folds
    // away again for the tests after it.
    void TearDown() override {
        // SetUp() builds no window, so there is nothing to fold if a test ended before makeList().
        if (!list) return;
        const auto folded = [&] { return !list->isAnimating() && !list->foldQueue()->isRunning(); };
        // The wait ends as soon as the folds do; 15 seconds is only the limit, wide enough for a
        // test that slows its folds down. It has to come first, because a toggle asked for during
        // a running fold is ignored.
        EXPECT_TRUE(QTest::qWaitFor(folded, 15000));
        // Toggled only when the panel is in, since a toggle from the folded state would open it.
        if (list->isVisibale()) list->toggleTagView();
        if (list->filterVC()) list->filterViewControllerDidCloseFilter();
        // Closing starts folds of its own, and they must end before the window is destroyed.
        EXPECT_TRUE(QTest::qWaitFor(folded, 15000));
    }

    // Untagged bookmarks of 50 points each, "Bookmark 0" on top; a window showing 12.8 of them,
    // active, with the focus on the table.
    ListWindowController& makeList(const QStringList& titles, ListWindowTiming timing = {}) {
        // The falling number puts the titles in the given order, as the list shows higher numbers
        // first: title 0 gets 1000 and title 4 gets 996. The index also becomes the URL's path,
        // which the opener below reads back.
        for (int n = 0; n < titles.size(); ++n)
            data.post(titles[n], 1000 - n, {}, QStringLiteral("https://example.com/%1").arg(n));
        list = std::make_unique<ListWindowController>(data, nullptr, timing);
        list->setUrlOpener([this](const QUrl& url) { opened << url.path().mid(1).toInt(); });
        // The 12.8 visible rows of 50 points take 640 of these 700 points; the tests that scroll
        // or count visible rows depend on this size.
        list->mainWindow()->resize(375, 700);
        list->showAndCenter();
        // The window's key handling stops while it is inactive, so keys sent before activation
        // would test nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(list->mainWindow()));
        list->listTableView()->setFocus();
        return *list;
    }
    // Names the bookmarks by their number and hands them on, so row n of an unfiltered list is
    // "Bookmark n" and opens as n.
    ListWindowController& makeList(int count, ListWindowTiming timing = {}) {
        QStringList titles;
        for (int n = 0; n < count; ++n) titles << QStringLiteral("Bookmark %1").arg(n);
        return makeList(titles, timing);
    }

    // A key event as the window system delivers it: to the window's focus widget.
    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 xKeyCode, const QString& text = {},
             quint32 xState = 0) {
        // Without a focus widget the event goes to the window itself, so a test can still press a
        // key then. sendEvent() handles it before returning and does not take ownership, hence the
        // event on the stack.
        QWidget* window = list->mainWindow();
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent event(type, qtKey, modifiers, xKeyCode, 0, xState, text);
        QApplication::sendEvent(target, &event);
    }
    // Sends no release. The Qt modifiers and the X state are independent arguments, so a caller
    // has to keep them consistent, such as ControlModifier with 0x4 or ShiftModifier with 0x1.
    void press(int qtKey, Qt::KeyboardModifiers modifiers, quint32 xKeyCode, const QString& text = {},
               quint32 xState = 0) {
        key(QEvent::KeyPress, qtKey, modifiers, xKeyCode, text, xState);
    }
    // Asks the window for its own focus widget, which does not depend on which window the
    // application has active.
    QWidget* focus() const { return list->mainWindow()->focusWidget(); }
    // A row may have no cell; the marker text then makes the comparison fail with a readable
    // message instead of a crash.
    QString hintOf(int row) const {
        auto* cell = static_cast<CVTListTableCellView*>(list->listTableView()->cellForRow(row));
        return cell ? cell->faviconImageName() : QStringLiteral("(no cell)");
    }

    // Declared before the controller that works on it, so that it is destroyed after it.
    ListTestStore data;
    std::unique_ptr<ListWindowController> list;
    QList<int> opened;  // rows by their bookmark's number
};

// All cases share one window and one list of opened bookmarks, so the two checks after the loop
// cover the whole table of keys.
TEST_F(ListWindowKeyCommandsTest, TypingAtTheTableBecomesTheSearch) {
    ListWindowController& list = makeList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 xKeyCode;
        // The text alone does not decide the outcome: Ctrl-Shift-T arrives as the control
        // character \x14 and still has to give "T".
        QString text;
        // Caps Lock has no Qt modifier and shows up only here, as 0x2. It must not count as Shift:
        // Space with Caps Lock stays with the table, while Shift-Space starts a search.
        quint32 xState;
        // An empty string differs from none: Tab and Escape empty the field and move the focus to
        // it, whereas none leaves text and focus alone.
        std::optional<QString> search;  // none: the key stays with the table
    } cases[] = {
        {"b", Qt::Key_B, Qt::NoModifier, 56, u"b"_s, 0, u"b"_s},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, kXTab, u"\t"_s, 0, u""_s},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, kXEscape, u"\x1b"_s, 0, u""_s},
        {"Shift-B", Qt::Key_B, Qt::ShiftModifier, 56, u"B"_s, 0x1, u"B"_s},
        {"Shift-Space", Qt::Key_Space, Qt::ShiftModifier, kXSpace, u" "_s, 0x1, u" "_s},
        {"g, Caps Lock on", Qt::Key_G, Qt::NoModifier, 42, u"G"_s, 0x2, u"G"_s},
        {"Space, Caps Lock on", Qt::Key_Space, Qt::NoModifier, kXSpace, u" "_s, 0x2, std::nullopt},
        {"Ctrl-Shift-T", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, kXT, u"\x14"_s, 0x5, u"T"_s},
        {"Meta-R", Qt::Key_R, Qt::MetaModifier, 27, u"r"_s, 0x40, std::nullopt},
        {"Shift-Down", Qt::Key_Down, Qt::ShiftModifier, kXDown, u""_s, 0x1, std::nullopt},
        {"Space", Qt::Key_Space, Qt::NoModifier, kXSpace, u" "_s, 0, std::nullopt},
        {"Return", Qt::Key_Return, Qt::NoModifier, kXReturn, u"\r"_s, 0, std::nullopt},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, kXBackspace, u"\b"_s, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // The leftover text tells an untouched field from an emptied one; the empty search after
        // it lists all three bookmarks again, whatever the previous case searched for.
        list.searchField()->setText(QStringLiteral("old"));
        list.searchBykeyWord(QString());
        list.listTableView()->setFocus();
        // Row 1 is "beta", bookmark 1, which gives Return and Backspace something to act on.
        list.listTableView()->selectRow(1);
        press(c.key, c.modifiers, c.xKeyCode, c.text, c.xState);
        EXPECT_EQ(list.searchField()->text(), c.search.value_or(QStringLiteral("old"))) << c.name;
        // The cast gives both branches of the conditional a common pointer type.
        EXPECT_EQ(focus(), c.search ? static_cast<QWidget*>(list.searchField()) : list.listTableView()) << c.name;
        // Focus in the field is not yet a search: after Tab the text is empty and the list stays
        // unfiltered, while a single space does count.
        EXPECT_EQ(list.isSearching(), c.search && !c.search->isEmpty()) << c.name;
        // Compared by content, since == on two const char pointers would compare addresses. Of the
        // three titles, just "beta" contains a "b".
        if (QLatin1StringView(c.name) == "b"_L1) {
            EXPECT_EQ(list.items().size(), 1u);
        }
    }
    EXPECT_EQ(opened, QList<int>{1});  // Return opened the selected bookmark
    EXPECT_TRUE(list.deleteAlert());   // Backspace asks before deleting it
}

// Separates keys that belong to the text field from those the window takes before a widget sees
// them.
TEST_F(ListWindowKeyCommandsTest, TypingInTheSearchFieldIsLeftAloneButWindowKeysAct) {
    ListWindowController& list = makeList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    list.searchField()->setFocus();
    // "et" occurs in "beta" alone, so one row is left and bookmark 1 moves up to row 0.
    QTest::keyClicks(list.searchField(), QStringLiteral("et"));
    EXPECT_EQ(list.searchField()->text(), QStringLiteral("et"));
    ASSERT_EQ(list.items().size(), 1u);
    // Ctrl-1 opens the topmost visible bookmark from the search field.
    press(Qt::Key_1, Qt::ControlModifier, kXDigit[1], u"1"_s, 0x4);
    // Position and bookmark differ here: Ctrl-1 takes row 0 of the filtered list, which holds
    // bookmark 1.
    EXPECT_EQ(opened, QList<int>{1});
    EXPECT_EQ(list.listTableView()->selectedRow(), 0);
    // Ctrl-T is the window's: neither the field nor the table sees it.
    KeyArrivals arrivals;
    // One recorder watches both widgets, so a single empty list at the end proves the point for
    // each. Qt drops an event filter when it is destroyed, so the local object may go before the
    // widgets.
    list.searchField()->installEventFilter(&arrivals);
    list.listTableView()->installEventFilter(&arrivals);
    press(Qt::Key_T, Qt::ControlModifier, kXT, u"\x14"_s, 0x4);
    // key() sends to the focus widget, so moving the focus is what aims the second press at the
    // table.
    list.listTableView()->setFocus();
    press(Qt::Key_T, Qt::ControlModifier, kXT, u"\x14"_s, 0x4);
    EXPECT_TRUE(arrivals.keys.isEmpty());
}

TEST_F(ListWindowKeyCommandsTest, OnlyAPlainDownLeavesTheSearchField) {
    ListWindowController& list = makeList(5);
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        quint32 xState;
        // Whether the focus moves to the table, where row 0 is then selected. The keypad's Down
        // carries a modifier flag of its own and still counts as plain.
        bool leaves;
    } cases[] = {
        {"Shift-Down", Qt::ShiftModifier, 0x1, false},
        {"Alt-Down", Qt::AltModifier, 0x8, false},
        {"Ctrl-Down", Qt::ControlModifier, 0x4, false},
        {"Shift-Alt-Down", Qt::ShiftModifier | Qt::AltModifier, 0x9, false},
        {"Down on the keypad", Qt::KeypadModifier, 0, true},
        {"Down", Qt::NoModifier, 0, true},
    };
    for (const auto& c : cases) {
        // A selection or focus left by the previous case would make the checks below pass or fail
        // for the wrong reason.
        list.listTableView()->selectRow(-1);
        list.searchField()->setFocus();
        press(Qt::Key_Down, c.modifiers, kXDown, {}, c.xState);
        EXPECT_EQ(focus() == list.listTableView(), c.leaves) << c.name;
        EXPECT_EQ(list.listTableView()->selectedRow(), c.leaves ? 0 : -1) << c.name;
    }
}

// Ctrl with a digit counts from the first visible row, even if that row is partly scrolled out,
// and 0 stands for the tenth.
TEST_F(ListWindowKeyCommandsTest, CtrlDigitsOpenTheVisibleRowsByPosition) {
    ListWindowController& list = makeList(20);
    list.listTableView()->verticalScrollBar()->setValue(75);  // row 1 half scrolled out is the first
    // Rows are 50 points high, so row 1 covers 50 to 99 and an offset of 75 cuts through it. The
    // expected rows below are worked out from this first row.
    ASSERT_EQ(list.listTableView()->visibleRows().first, 1);
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 xKeyCode;
        // With Ctrl held, some digits arrive as control characters, such as \x1d for 5, so the
        // digit cannot be read from the text.
        QString text;
        // First visible row plus position minus one: Ctrl-5 gives 1 + 4 = 5, and Ctrl-0, the
        // tenth, gives 1 + 9 = 10.
        int row;
    } cases[] = {
        {"Ctrl-1", Qt::Key_1, Qt::ControlModifier, kXDigit[1], u"1"_s, 1},
        {"Ctrl-5", Qt::Key_5, Qt::ControlModifier, kXDigit[5], u"\x1d"_s, 5},
        {"Ctrl-6", Qt::Key_6, Qt::ControlModifier, kXDigit[6], u"\x1e"_s, 6},
        {"Ctrl-0", Qt::Key_0, Qt::ControlModifier, kXDigit[0], u"0"_s, 10},
        {"Ctrl-keypad 4", Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier, kXKeypad4, u"\x1c"_s, 4},
    };
    for (const auto& c : cases) {
        list.listTableView()->setFocus();
        // Set again for each case, so that the count starts at row 1 whatever the previous key did
        // to the scroll position.
        list.listTableView()->verticalScrollBar()->setValue(75);
        opened.clear();
        press(c.key, c.modifiers, c.xKeyCode, c.text, 0x4);
        EXPECT_EQ(opened, QList<int>{c.row}) << c.name;
        EXPECT_EQ(list.listTableView()->selectedRow(), c.row) << c.name;
    }
}

TEST_F(ListWindowKeyCommandsTest, CtrlDigitsPastTheLastRowDoNothing) {
    ListWindowController& list = makeList(7);
    // With 7 rows, positions 8, 9 and 10 are all past the end; 0 is the tenth.
    for (int digit : {8, 9, 0})
        press(Qt::Key_0 + digit, Qt::ControlModifier, kXDigit[digit], QString::number(digit), 0x4);
    EXPECT_TRUE(opened.isEmpty());
    // A position without a row must not fall back to the last row, nor select anything.
    EXPECT_EQ(list.listTableView()->selectedRow(), -1);
    // The counterpart that shows the keys do arrive: position 7 is the last row, index 6.
    press(Qt::Key_7, Qt::ControlModifier, kXDigit[7], u"\x1f"_s, 0x4);
    EXPECT_EQ(opened, QList<int>{6});
}

TEST_F(ListWindowKeyCommandsTest, TableKeysMoveTheFocusAndTheSelection) {
    // 25 rows of 50 points make 1250, far more than is visible, so Ctrl-Down has to scroll to
    // reach the last one.
    ListWindowController& list = makeList(25);
    // The requests the presentation layer would take, written down.
    int addPosts = 0;
    QList<std::shared_ptr<Post>> edits;
    QObject::connect(&list, &ListWindow::addPostRequested, [&] { ++addPosts; });
    QObject::connect(&list, &ListWindow::editPostRequested, [&](const std::shared_ptr<Post>& post) { edits << post; });
    CVTTableView* table = list.listTableView();
    // Up with no row selected keeps the focus; Up on the first row gives it to the search field.
    press(Qt::Key_Up, Qt::NoModifier, kXUp);
    EXPECT_EQ(focus(), table);
    // With nothing selected, Up picks the top row; the next Up then finds row 0 selected and
    // leaves the table.
    EXPECT_EQ(table->selectedRow(), 0);
    press(Qt::Key_Up, Qt::NoModifier, kXUp);
    EXPECT_EQ(focus(), list.searchField());

    table->setFocus();
    press(Qt::Key_Down, Qt::ControlModifier, kXDown, {}, 0x4);
    EXPECT_EQ(table->selectedRow(), 24);
    // The last row must be visible in full, not merely selected. A QRect's bottom() is the last
    // pixel row inside it, hence the height less 1.
    EXPECT_GE(table->rectOfRow(24).top(), 0);
    EXPECT_LE(table->rectOfRow(24).bottom(), table->viewport()->height() - 1);
    press(Qt::Key_Up, Qt::ControlModifier, kXUp, {}, 0x4);
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(table->rectOfRow(0).top(), 0);
    EXPECT_EQ(focus(), table);  // Ctrl-Up is not Up

    press(Qt::Key_N, Qt::ControlModifier, kXN, u"\x0e"_s, 0x4);
    EXPECT_EQ(addPosts, 1);
    EXPECT_TRUE(edits.isEmpty());
    press(Qt::Key_Space, Qt::NoModifier, kXSpace, u" "_s);
    ASSERT_EQ(edits.size(), 1);
    // Compares pointers: the request carries the very object that is selected, here the one of row
    // 0 after Ctrl-Up.
    EXPECT_EQ(edits[0], list.selectedPost());
    press(Qt::Key_F, Qt::ControlModifier, kXF, u"\x06"_s, 0x4);
    EXPECT_EQ(focus(), list.searchField());
}

TEST_F(ListWindowKeyCommandsTest, ClickingATagPillOrTheTagButtonLeavesTheKeyboardWithTheTable) {
    // The number 5000 is above the 1000 that makeList() starts from, so this bookmark is row 0 and
    // the plain ones follow.
    data.post(QStringLiteral("Tagged"), 5000, {QStringLiteral("pill")}, QStringLiteral("https://example.com/99"));
    // Folds slowed down, so that a loaded machine cannot finish the panel's unfold before the keys
    // below arrive.
    ListWindowController& list = makeList(5, ListWindowTiming{4.0});
    int edits = 0;
    QObject::connect(&list, &ListWindow::editPostRequested, [&](const std::shared_ptr<Post>&) { ++edits; });
    CVTTableView* table = list.listTableView();
    table->selectRow(0);
    auto* cell = static_cast<CVTListTableCellView*>(table->cellForRow(0));
    ASSERT_TRUE(cell);
    const auto pills = cell->tagPanel()->findChildren<QAbstractButton*>();
    ASSERT_EQ(pills.size(), 1);

    // The pill filters the list down to its bookmark, which stays selected.
    QTest::mouseClick(pills.front(), Qt::LeftButton);
    EXPECT_EQ(focus(), table);
    press(Qt::Key_Space, Qt::NoModifier, kXSpace, u" "_s);  // edits the selected bookmark
    EXPECT_EQ(edits, 1);
    // None of the five plain bookmarks has the tag, so one row is left.
    EXPECT_EQ(table->numberOfRows(), 1);

    // The tag button folds the bar away (the filter goes) and the tag panel in; until the panel
    // has unfolded the keyboard stays with the table.
    QTest::mouseClick(list.tagButton(), Qt::LeftButton);
    EXPECT_EQ(focus(), table);
    press(Qt::Key_Down, Qt::NoModifier, kXDown);
    // Dropping the filter brings back all six rows with the selection still on row 0; Down
    // therefore lands on row 1.
    EXPECT_EQ(table->selectedRow(), 1);

    // From the search field too, the keyboard stays where it was.
    list.searchField()->setFocus();
    QTest::mouseClick(list.tagButton(), Qt::LeftButton);
    EXPECT_EQ(focus(), list.searchField());
}

TEST_F(ListWindowKeyCommandsTest, LeftCtrlShowsHintsOnTheFirstTenVisibleRows) {
    ListWindowController& list = makeList(15);
    // The pair is first and last row, both included: 12.8 rows show 0 to 12, the last one cut off.
    // That leaves visible rows past the tenth to check.
    ASSERT_EQ(list.listTableView()->visibleRows(), std::make_pair(0, 12));
    KeyArrivals arrivals;
    list.listTableView()->installEventFilter(&arrivals);
    // Looks the icon up on each call, because the button's icon changes during the test.
    const auto tagButtonImage = [&] { return ListImages::nameOf(list.tagButton()->icon()); };
    EXPECT_EQ(tagButtonImage(), QStringLiteral("Menu"));

    // A modifier's own press arrives with the state from before it, so without ControlModifier;
    // its release below still carries ControlModifier and 0x4.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, kXLeftCtrl);
    EXPECT_TRUE(list.showShortcutHint());
    // Hints count from 1: row 0 gets hint 1 and row 9 gets hint 10.
    for (int row = 0; row < 10; ++row) EXPECT_EQ(hintOf(row), ListImages::hintName(row + 1)) << row;
    for (int row = 10; row <= 12; ++row) EXPECT_EQ(hintOf(row), QStringLiteral("favicon-default")) << row;
    auto* first = static_cast<CVTListTableCellView*>(list.listTableView()->cellForRow(0));
    // Checks the picture on display as well as the name that the cell reports.
    EXPECT_EQ(ListImages::nameOf(first->faviconView()->pixmap()), QStringLiteral("shortcut-1"));
    EXPECT_EQ(tagButtonImage(), QStringLiteral("shortcut-tag"));

    // A scroll ends the row hints; the tag button keeps its hint until Ctrl goes up.
    list.listTableView()->verticalScrollBar()->setValue(20);
    EXPECT_FALSE(list.showShortcutHint());
    for (int row = 0; row < 10; ++row) EXPECT_EQ(hintOf(row), QStringLiteral("favicon-default")) << row;
    EXPECT_EQ(tagButtonImage(), QStringLiteral("shortcut-tag"));
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, kXLeftCtrl, {}, 0x4);
    EXPECT_EQ(tagButtonImage(), QStringLiteral("Menu"));

    // The right Ctrl key shows nothing; the application going inactive ends the hints.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, kXRightCtrl);
    EXPECT_FALSE(list.showShortcutHint());
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, kXLeftCtrl);
    EXPECT_EQ(hintOf(3), QStringLiteral("shortcut-4"));
    // Called directly here; the test does not change the application's state.
    list.dismissShortcutHint();
    EXPECT_FALSE(list.showShortcutHint());
    EXPECT_EQ(hintOf(3), QStringLiteral("favicon-default"));
    EXPECT_EQ(tagButtonImage(), QStringLiteral("Menu"));
    // The left Ctrl key is the monitor's alone.
    EXPECT_EQ(arrivals.keys, QList<int>{Qt::Key_Control});  // the right one went on
}

// Activation events are sent by hand, so the monitor's coming and going is tested without a second
// real window taking over.
TEST_F(ListWindowKeyCommandsTest, TheMonitorActsOnlyWhileTheWindowIsActiveAndOnlyForIt) {
    ListWindowController& list = makeList(3);
    EXPECT_TRUE(list.eventMonitor());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(list.mainWindow(), &deactivate);
    EXPECT_FALSE(list.eventMonitor());
    press(Qt::Key_X, Qt::NoModifier, 53, u"x"_s);
    EXPECT_EQ(list.searchField()->text(), QString());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(list.mainWindow(), &activate);
    // A repeated activation must not make keys count twice: the text below has to be "x", not
    // "xx".
    QApplication::sendEvent(list.mainWindow(), &activate);
    EXPECT_TRUE(list.eventMonitor());
    press(Qt::Key_X, Qt::NoModifier, 53, u"x"_s);
    EXPECT_EQ(list.searchField()->text(), QStringLiteral("x"));

    // Typing in another window is not the list's.
    QPushButton other;
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, 29, 0, 0, QStringLiteral("y"));
    // A button without a parent is a window of its own. If its key were taken too, the field would
    // read "xy".
    QApplication::sendEvent(&other, &typed);
    EXPECT_EQ(list.searchField()->text(), QStringLiteral("x"));
}

TEST_F(ListWindowKeyCommandsTest, ARightClickOnABookmarkSelectsItAndGivesItsMenu) {
    ListWindowController& list = makeList(3);
    CVTTableView* table = list.listTableView();
    // Starts on another row, so that row 2 being selected later can only come from the right
    // click.
    table->selectRow(0);
    // Builds a press at x 30 in the table's coordinates; the global position is simply given the
    // same values.
    const auto rightPress = [&](int y) {
        return QMouseEvent(QEvent::MouseButtonPress, QPointF(30, y), QPointF(30, y), Qt::RightButton, Qt::RightButton,
                           Qt::NoModifier);
    };
    QMouseEvent onRow2 = rightPress(table->rectOfRow(2).center().y());
    // The unique_ptr deletes the menu, which is returned without being shown.
    std::unique_ptr<QMenu> menu(table->menuForEvent(&onRow2));
    EXPECT_TRUE(menu);
    EXPECT_EQ(table->selectedRow(), 2);
    // Three rows end at about 150 points, so 30 points further down is empty table: no menu, and
    // the selection stays.
    QMouseEvent below = rightPress(table->rectOfRow(2).bottom() + 30);
    EXPECT_EQ(table->menuForEvent(&below), nullptr);
    EXPECT_EQ(table->selectedRow(), 2);
}

}  // namespace
