/*
 * Builds a real CVTStatusItemManager over cleared settings and reads back what its tray menu
 * shows. A test stores the Dock icon setting, gets a manager from make(), switches its mode and
 * compares the visible titles with the string table. When the setting changes after that,
 * updateStatusItemMenu() has to follow before the menu is read. Triggered entries report into the
 * fixture's call list, so their order can be checked too.
 */
#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"

#include "shell/CVTStatusItemManager.h"

#include "store/CVTDefaults.h"

#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

const QString kSeparator = QStringLiteral("---");

// The entries a user sees, top to bottom; separators as "---".
QStringList visibleEntries(const QMenu* menu) {
    // A mode change hides entries and leaves them in the menu, so without the visibility check the
    // signed-out list would still hold the signed-in entries.
    QStringList entries;
    for (const QAction* action : menu->actions())
        if (action->isVisible()) entries.append(action->isSeparator() ? kSeparator : action->text());
    return entries;
}

QString text(const char* key) { return StringTable::text(key); }

class CVTStatusItemManagerTest : public ::testing::Test {
protected:
    // Cleared before and after, so a stored Dock icon flag neither reaches this test from outside
    // nor leaks into the next one.
    void SetUp() override { test::clearSettings(); }
    void TearDown() override { test::clearSettings(); }

    void setHideDockIcon(bool hidden) {
        auto suite = CVTDefaults::suite();
        suite->setBool(KCVTDefaultsHideDockIcon, hidden);
        suite->synchronize();
    }

    // The callbacks capture the fixture, so a manager must not outlive it; each test keeps its
    // manager in a local variable.
    std::unique_ptr<CVTStatusItemManager> make() {
        CVTStatusItemManager::Actions actions;
        actions.openCorvat = [this] { calls.append(u"open"_s); };
        actions.addBookmark = [this] { calls.append(u"add"_s); };
        actions.showPreference = [this] { calls.append(u"preference"_s); };
        actions.quit = [this] { calls.append(u"quit"_s); };
        return std::make_unique<CVTStatusItemManager>(std::move(actions));
    }

    QStringList calls;
};

TEST_F(CVTStatusItemManagerTest, EntriesPerModeAndDockIconSetting) {
    const QStringList signedIn{text("Menu_Add_Post"), kSeparator, text("Menu_Preference"), kSeparator,
                               text("Menu_Quit")};
    // A hidden Dock icon puts two rows in front of the five signed-in ones, which gives the 7 that
    // the rebuild test counts.
    const QStringList signedInHidden = QStringList{text("Menu_Open_Corvat"), kSeparator} + signedIn;
    const QStringList onlyQuit{text("Menu_Quit")};
    struct Case {
        const char* name;
        bool hideDockIcon;
        CVTStatusItemMode mode;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {"signed out, Dock icon shown", false, CVTStatusItemModeLoggedOut, onlyQuit},
        {"signed out, Dock icon hidden", true, CVTStatusItemModeLoggedOut, onlyQuit},
        {"signed in, Dock icon shown", false, CVTStatusItemModeLoggedIn, signedIn},
        {"signed in, Dock icon hidden", true, CVTStatusItemModeLoggedIn, signedInHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHideDockIcon(c.hideDockIcon);
        auto manager = make();
        // Checked before setMode(): a new manager starts signed out, whatever the setting says.
        EXPECT_EQ(manager->mode(), CVTStatusItemModeLoggedOut);
        manager->setMode(c.mode);
        EXPECT_EQ(visibleEntries(manager->statusMenu()), c.entries);
        EXPECT_EQ(manager->statusItem()->contextMenu(), manager->statusMenu());
        EXPECT_FALSE(manager->statusItem()->icon().isNull());
    }
}

TEST_F(CVTStatusItemManagerTest, RebuildFollowsTheDockIconAndKeepsTheMode) {
    auto manager = make();
    manager->setMode(CVTStatusItemModeLoggedIn);
    // The mode is not set again after this, so seven entries also show that the rebuild kept the
    // signed-in mode.
    setHideDockIcon(true);
    manager->updateStatusItemMenu();
    EXPECT_EQ(visibleEntries(manager->statusMenu()).first(), text("Menu_Open_Corvat"));
    EXPECT_EQ(visibleEntries(manager->statusMenu()).size(), 7);
    setHideDockIcon(false);
    manager->updateStatusItemMenu();
    EXPECT_EQ(visibleEntries(manager->statusMenu()).first(), text("Menu_Add_Post"));
    EXPECT_EQ(visibleEntries(manager->statusMenu()).size(), 5);
    manager->setMode(CVTStatusItemModeLoggedOut);
    manager->updateStatusItemMenu();
    EXPECT_EQ(visibleEntries(manager->statusMenu()), QStringList{text("Menu_Quit")});
}

TEST_F(CVTStatusItemManagerTest, EntriesRunTheirActionsAndPreferencesAnswersCtrlComma) {
    // With the Dock icon hidden the open entry is visible as well, so all four callbacks can be
    // reached from the menu.
    setHideDockIcon(true);
    auto manager = make();
    manager->setMode(CVTStatusItemModeLoggedIn);
    QAction* preferences = nullptr;
    for (QAction* action : manager->statusMenu()->actions()) {
        if (action->isSeparator()) continue;
        if (action->text() == text("Menu_Preference")) preferences = action;
        action->trigger();
    }
    // One call per entry, in menu order; a doubled or swapped connection would change this list.
    EXPECT_EQ(calls, (QStringList{u"open"_s, u"add"_s, u"preference"_s, u"quit"_s}));
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

TEST_F(CVTStatusItemManagerTest, QuitIsFoundByIdentityNotByTitle) {
    auto manager = make();
    manager->setMode(CVTStatusItemModeLoggedIn);
    // Another entry with Quit's title is still hidden while signed out; Quit itself stays.
    QAction* lookalike = manager->statusMenu()->actions().first();
    // The first entry comes before Quit, so a search by title would find this one and keep it
    // visible after signing out.
    lookalike->setText(text("Menu_Quit"));
    manager->setMode(CVTStatusItemModeLoggedOut);
    EXPECT_FALSE(lookalike->isVisible());
    ASSERT_NE(manager->quitAction(), nullptr);
    EXPECT_TRUE(manager->quitAction()->isVisible());
    EXPECT_EQ(manager->statusMenu()->actions().last(), manager->quitAction());
}

}  // namespace
