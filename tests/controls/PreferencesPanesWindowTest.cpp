/*
 * Drives a preferences window holding two panes that differ in colour and size, so that a pixel
 * and a size are enough to tell which one is shown. The fixture builds a new window for each test
 * from the same two panes. One test reads the initial state without showing the window; the other
 * shows it, switches panes by mouse and by identifier, and compares the selection, the buttons and
 * the drawn result.
 */
#include "controls/PreferencesPanesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// A pane that paints itself in one colour, at a size of its own.
class ColourPane : public QWidget, public PreferencesPane {
public:
    ColourPane(QString identifier, QColor colour, QSize size) : identifier_(std::move(identifier)), size_(size) {
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        // A child widget does not paint its palette's window colour by itself; without this the
        // pane's colour would be missing from the grabbed image.
        setAutoFillBackground(true);
    }
    QString paneIdentifier() const override { return identifier_; }
    QIcon paneImage() const override {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::black);
        return QIcon(pixmap);
    }
    QString paneLabel() const override { return identifier_ + u" label"_s; }
    // The pane is its own view, so the widget given to the window is also the one whose size hint
    // and colour are tested.
    QWidget* paneView() override { return this; }
    QSize sizeHint() const override { return size_; }

private:
    QString identifier_;
    QSize size_;
};

// Grabs the whole window rather than the pane, so the pixel shows what is really visible there.
// The stack's geometry is used unchanged as a position in that image.
QColor colourAtPaneCentre(PreferencesPanesWindow& window) {
    const QImage image = window.grab().toImage();
    const QRect pane = window.stack()->geometry();
    return image.pixelColor(pane.center());
}

class PreferencesPanesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = new ColourPane(u"First"_s, QColor(200, 30, 30), QSize(300, 120));
        second = new ColourPane(u"Second"_s, QColor(30, 30, 200), QSize(420, 260));
        window = PreferencesPanesWindow::createWithPanes({first, second}, u"Preference title"_s);
    }

    ColourPane* first = nullptr;
    ColourPane* second = nullptr;
    std::unique_ptr<PreferencesPanesWindow> window;
};

TEST_F(PreferencesPanesWindowTest, IsAToolbarOfExclusivePaneButtonsKeptAbove) {
    EXPECT_EQ(window->windowTitle(), u"Preference title"_s);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    const QList<QAction*> buttons = window->toolbar()->actions();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), u"First label"_s);
    EXPECT_EQ(buttons[1]->text(), u"Second label"_s);
    EXPECT_TRUE(buttons[0]->isCheckable() && buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    ASSERT_NE(buttons[0]->actionGroup(), nullptr);
    EXPECT_TRUE(buttons[0]->actionGroup()->isExclusive());
    // Nothing has been selected yet, so the first pane of the list is the one the window starts
    // with.
    EXPECT_EQ(window->selectedPaneIdentifier(), u"First"_s);
}

TEST_F(PreferencesPanesWindowTest, ClickingAButtonShowsItsPaneAtItsSize) {
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(colourAtPaneCentre(*window), QColor(200, 30, 30));
    EXPECT_EQ(window->stack()->size(), QSize(300, 120));

    // The toolbar makes the button for an action itself, so the widget to click has to be looked
    // up from the action.
    auto* secondButton =
        qobject_cast<QToolButton*>(window->toolbar()->widgetForAction(window->toolbar()->actions()[1]));
    ASSERT_NE(secondButton, nullptr);
    QTest::mouseClick(secondButton, Qt::LeftButton);
    EXPECT_EQ(window->selectedPaneIdentifier(), u"Second"_s);
    EXPECT_TRUE(window->toolbar()->actions()[1]->isChecked());
    EXPECT_FALSE(window->toolbar()->actions()[0]->isChecked());
    // Lets pending layout and resize events run before the new size is read.
    QTest::qWait(0);
    EXPECT_EQ(window->stack()->size(), QSize(420, 260));
    EXPECT_EQ(colourAtPaneCentre(*window), QColor(30, 30, 200));

    // Clicking the shown pane's button keeps it down.
    QTest::mouseClick(secondButton, Qt::LeftButton);
    EXPECT_TRUE(window->toolbar()->actions()[1]->isChecked());

    EXPECT_TRUE(window->selectPane(u"First"_s));
    // An unknown identifier is answered with false and leaves the earlier selection and its button
    // as they were.
    EXPECT_FALSE(window->selectPane(u"None"_s));
    EXPECT_EQ(window->selectedPaneIdentifier(), u"First"_s);
    EXPECT_TRUE(window->toolbar()->actions()[0]->isChecked());
}

}  // namespace
