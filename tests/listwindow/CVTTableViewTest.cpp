/*
 * Drives a CVTTableView with key and mouse events over a small fixed data source and checks what
 * the table asks of its helpers. Key events go through QApplication::sendEvent() and are judged by
 * three results: the recorded delegate calls, the selected row and whether the event was accepted.
 * Right clicks are tested in two ways. With menuForEvent() called directly, the test owns the menu
 * it gets; with a press on the viewport, the table shows the menu and its deletion after closing
 * is checked too.
 */
#include "listwindow/CVTTableView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

constexpr int kRowHeight = 30;

// Rows of one height; a menu for each row when asked to answer, none otherwise.
class Rows : public CVTTableViewDataSource {
public:
    Rows(int count, bool answersMenus) : count_(count), answersMenus_(answersMenus) {}
    int numberOfRows() const override { return count_; }
    int heightOfRow(int) const override { return kRowHeight; }
    QString identifierOfRow(int) const override { return QStringLiteral("row"); }
    QWidget* makeCell(const QString&) override { return new QWidget; }
    void configCell(QWidget*, int) override {}
    QMenu* menuForRow(int row) override {
        // Falling back to the base class stands for a source that does not override menuForRow();
        // the table must then give no menu.
        if (!answersMenus_) return CVTTableViewDataSource::menuForRow(row);
        auto* menu = new QMenu;
        menu->setTitle(QStringLiteral("row %1").arg(row));
        menu->addAction(QStringLiteral("Open"));
        return menu;
    }

private:
    int count_;
    bool answersMenus_;
};

// Writes down every question the table asks.
class Recorder : public CVTTableViewKeyEventDelegate {
public:
    // Tests compare the whole list, so an extra or repeated call fails just as an absent one does.
    QStringList calls;
    void leftArrowPressedInTableView(CVTTableView*) override { calls << u"left"_s; }
    void rightArrowPressedInTableView(CVTTableView*) override { calls << u"right"_s; }
    void blankPressedInTableView(CVTTableView*) override { calls << u"blank"_s; }
    void enterPressedInTableView(CVTTableView*) override { calls << u"enter"_s; }
    void deletePressedInTableView(CVTTableView*) override { calls << u"delete"_s; }
    void commandFPressedInTableView(CVTTableView*) override { calls << u"commandF"_s; }
    void moveUpPressedInTableView(CVTTableView*) override { calls << u"moveUp"_s; }
    void moveToTopPressedInTableView(CVTTableView*) override { calls << u"moveToTop"_s; }
    void moveToBottomPressedInTableView(CVTTableView*) override { calls << u"moveToBottom"_s; }
    void commandCPressedInTableView(CVTTableView*) override { calls << u"commandC"_s; }
    void commandRPressedInTableView(CVTTableView*) override { calls << u"commandR"_s; }
    void commandNPressedInTableView(CVTTableView*) override { calls << u"commandN"_s; }
    void commandTPressedInTableView(CVTTableView*) override { calls << u"commandT"_s; }
    // The number is the digit pressed, except that 0 arrives as 10: Ctrl with keypad 4 records
    // "number 4", with keypad 0 "number 10".
    void commandNumberRPressedInTableView(CVTTableView*, int number) override {
        calls << QStringLiteral("number %1").arg(number);
    }
};

enum class Outcome { Swallowed, PassedOn, SelectionUp, SelectionDown };

TEST(CVTTableViewTest, KeyPressesAskTheKeyDelegateInOrder) {
    constexpr auto none = Qt::NoModifier;
    constexpr auto ctrl = Qt::ControlModifier;
    // R differs from the other letters: without Ctrl it asks nothing and is still swallowed,
    // whereas plain F, C and N are passed on.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Goes into the event as its native scan code. The last case has 0 here and no text, so
        // Ctrl-C must be recognised there from the Qt key and modifier alone.
        quint32 xKeyCode;
        QString text;
        QString asked;  // empty: nothing
        Outcome outcome;
    } cases[] = {
        {"Left", Qt::Key_Left, none, 113, u""_s, u"left"_s, Outcome::Swallowed},
        {"Right", Qt::Key_Right, none, 114, u""_s, u"right"_s, Outcome::Swallowed},
        {"Backspace", Qt::Key_Backspace, none, 22, u"\b"_s, u"delete"_s, Outcome::Swallowed},
        {"Ctrl-F", Qt::Key_F, ctrl, 41, u"\x06"_s, u"commandF"_s, Outcome::Swallowed},
        {"F", Qt::Key_F, none, 41, u"f"_s, u""_s, Outcome::PassedOn},
        {"Up", Qt::Key_Up, none, 111, u""_s, u"moveUp"_s, Outcome::SelectionUp},
        {"Ctrl-Up", Qt::Key_Up, ctrl, 111, u""_s, u"moveToTop"_s, Outcome::SelectionUp},
        {"Down", Qt::Key_Down, none, 116, u""_s, u""_s, Outcome::SelectionDown},
        {"Ctrl-Down", Qt::Key_Down, ctrl, 116, u""_s, u"moveToBottom"_s, Outcome::SelectionDown},
        {"R", Qt::Key_R, none, 27, u"r"_s, u""_s, Outcome::Swallowed},
        {"Meta-R", Qt::Key_R, Qt::MetaModifier, 27, u"r"_s, u""_s, Outcome::Swallowed},
        {"Alt-R", Qt::Key_R, Qt::AltModifier, 27, u"r"_s, u""_s, Outcome::Swallowed},
        {"Ctrl-R", Qt::Key_R, ctrl, 27, u"\x12"_s, u"commandR"_s, Outcome::Swallowed},
        {"Ctrl-C", Qt::Key_C, ctrl, 54, u"\x03"_s, u"commandC"_s, Outcome::Swallowed},
        {"C", Qt::Key_C, none, 54, u"c"_s, u""_s, Outcome::PassedOn},
        {"Ctrl-N", Qt::Key_N, ctrl, 57, u"\x0e"_s, u"commandN"_s, Outcome::Swallowed},
        {"N", Qt::Key_N, none, 57, u"n"_s, u""_s, Outcome::PassedOn},
        {"Return", Qt::Key_Return, none, 36, u"\r"_s, u"enter"_s, Outcome::Swallowed},
        {"Space", Qt::Key_Space, none, 65, u" "_s, u"blank"_s, Outcome::Swallowed},
        {"Ctrl-keypad 4", Qt::Key_4, ctrl | Qt::KeypadModifier, 83, u"\x1c"_s, u"number 4"_s, Outcome::Swallowed},
        {"Ctrl-keypad 0", Qt::Key_0, ctrl | Qt::KeypadModifier, 90, u"0"_s, u"number 10"_s, Outcome::Swallowed},
        {"Meta-7", Qt::Key_7, Qt::MetaModifier, 16, u"7"_s, u""_s, Outcome::Swallowed},
        {"Escape", Qt::Key_Escape, none, 9, u"\x1b"_s, u""_s, Outcome::PassedOn},
        {"Ctrl-C offscreen", Qt::Key_C, ctrl, 0, u""_s, u"commandC"_s, Outcome::Swallowed},
    };
    Rows rows(6, false);
    Recorder recorder;
    CVTTableView table;
    table.resize(200, 300);
    table.setDataSource(&rows);
    table.setKeyEventDelegate(&recorder);
    for (const auto& c : cases) {
        recorder.calls.clear();
        // All cases share one table, so each starts again from row 2, which leaves room to move
        // both up and down among the six rows.
        table.selectRow(2);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.xKeyCode, 0, 0, c.text);
        // A new event counts as accepted. It is cleared first, so that being accepted at the end
        // means the table took it.
        event.ignore();
        QApplication::sendEvent(&table, &event);
        EXPECT_EQ(recorder.calls, c.asked.isEmpty() ? QStringList() : QStringList{c.asked}) << c.name;
        // From row 2 a step up gives 1 and a step down gives 3. Ctrl-Up and Ctrl-Down also move by
        // one row here, because the recorder notes the request for top or bottom without acting on
        // it.
        const int expectedRow = c.outcome == Outcome::SelectionUp ? 1 : c.outcome == Outcome::SelectionDown ? 3 : 2;
        EXPECT_EQ(table.selectedRow(), expectedRow) << c.name;
        EXPECT_EQ(event.isAccepted(), c.outcome != Outcome::PassedOn) << c.name;
    }
}

// The height alone picks the row: 3 * 30 + 5 = 95 falls in row 3, which covers 90 to 119.
QMouseEvent mousePress(Qt::MouseButton button, int y) {
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(20, y), QPointF(20, y), button, button, Qt::NoModifier);
}

TEST(CVTTableViewTest, ARightClickSelectsItsRowAloneAndAsksForItsMenu) {
    Rows rows(5, true);
    CVTTableView table;
    table.resize(200, 300);
    table.setDataSource(&rows);
    table.selectRow(1);

    QMouseEvent onRow3 = mousePress(Qt::RightButton, 3 * kRowHeight + 5);
    // The menu comes back without being shown, and the caller has to delete it, hence the
    // unique_ptr.
    std::unique_ptr<QMenu> menu(table.menuForEvent(&onRow3));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("row 3"));
    EXPECT_EQ(table.selectedRow(), 3);

    // Below the last row, or another button: no menu, the selection stays.
    QMouseEvent below = mousePress(Qt::RightButton, 5 * kRowHeight + 40);
    // Five rows of 30 end at 150, so 190 is past the last row but still inside the table's height
    // of 300.
    EXPECT_EQ(table.menuForEvent(&below), nullptr);
    QMouseEvent left = mousePress(Qt::LeftButton, kRowHeight + 5);
    // This press is at 35, in row 1. Row 3 is still selected, so a left press that wrongly changed
    // the selection here would be noticed below.
    EXPECT_EQ(table.menuForEvent(&left), nullptr);
    EXPECT_EQ(table.selectedRow(), 3);

    // A source that gives no menus (the tag list): the row is selected all the same.
    Rows tags(5, false);
    table.setDataSource(&tags);
    QMouseEvent onRow0 = mousePress(Qt::RightButton, 5);
    EXPECT_EQ(table.menuForEvent(&onRow0), nullptr);
    EXPECT_EQ(table.selectedRow(), 0);
}

TEST(CVTTableViewTest, ARightPressShowsTheRowMenuUntilItCloses) {
    Rows rows(5, true);
    CVTTableView table;
    table.resize(200, 300);
    table.setDataSource(&rows);
    table.show();
    // The press goes to the viewport, which receives the mouse events of a Qt scroll area. The
    // menu must be opened without blocking: a nested menu loop would keep this call from returning
    // while the menu is open.
    QTest::mousePress(table.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 2 * kRowHeight + 5));
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("row 2"));
    EXPECT_EQ(table.selectedRow(), 2);
    menu->close();
    // No event loop runs here, so an object given to deleteLater() would stay alive; this delivers
    // the pending deletions by hand. The QPointer then turns null, which proves that the closed
    // menu was destroyed and not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu);
}

}  // namespace
