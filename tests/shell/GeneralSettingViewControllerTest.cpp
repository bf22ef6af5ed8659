/*
 * Drives the general preferences pane with real mouse clicks and checks what each click stores,
 * announces and draws. make() builds the pane from services that write to two lists: one for the
 * Dock switch and its notification, one for alerts. Login items go to an autostart folder inside a
 * temporary home. The stored settings are shared by the whole process, so they are cleared around
 * each test. The last test puts this pane and the account pane into the preferences window and
 * switches between them.
 */
#include "support/store/SettingsTestUtil.h"

#include "shell/AccountSettingViewController.h"
#include "shell/GeneralSettingViewController.h"

#include "controls/PreferencesPanesWindow.h"

#include "controls/ShortcutRecorder.h"

#include "store/CVTDefaults.h"
#include "store/Notifications.h"

#include "platform/DesktopEntryExec.h"
#include "platform/MEVLaunchUtil.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// Pixels clearly darker than the background (text, images).
int pixelsUnlike(const QImage& image, const QColor& background) {
    // Counts a difference in lightness of more than 80 in either direction, so it works for dark
    // palettes too. On a background of 240 a pixel counts below 160, on one of 40 it counts above
    // 120.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 80) ++count;
    return count;
}

class GeneralSettingViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(home.isValid());
        // The blank in the folder name makes each login item depend on correct quoting of its
        // command. No file is created at this path.
        location.programPath = home.filePath(QStringLiteral("My Apps/corvat"));
        location.autostartFolder = home.filePath(QStringLiteral("autostart"));
        // The observer reads the setting when the notification arrives, so the log shows whether
        // the new value was already stored by then.
        center.observe(KCVTToggleDockIconNotification, &center, [this] {
            log << QStringLiteral("notification hidden=%1")
                       .arg(CVTDefaults::suite()->boolForKey(KCVTDefaultsHideDockIcon));
        });
    }
    void TearDown() override {
        // The pane goes first, so that it is not alive while the settings are cleared under it.
        pane.reset();
        test::clearSettings();
    }

    // The launch location is handed over here, so a test that needs another one changes it before
    // this call. The returned reference ends with the next make() or pane.reset(). No hot key
    // service is set, which the test of the recorders relies on.
    GeneralSettingViewController& make() {
        GeneralSettingViewController::Services services;
        services.notifications = &center;
        services.setDockIconHidden = [this](bool hidden) {
            // What the setting says when the process is switched.
            log << QStringLiteral("dock %1 stored=%2")
                       .arg(hidden)
                       .arg(CVTDefaults::suite()->boolForKey(KCVTDefaultsHideDockIcon));
        };
        services.launchLocation = location;
        services.alert = [this](const QString& text) { alerts << text; };
        pane = std::make_unique<GeneralSettingViewController>(std::move(services));
        return *pane;
    }
    void showPane() {
        pane->show();
        // A fatal failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    // Aims at the box near the left edge. A check box can be wider than its label, and a click in
    // the empty space to the right would not toggle it.
    void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

    QTemporaryDir home;
    MEVLaunchUtil::Location location;
    NotificationCenter center;
    QStringList log;
    QStringList alerts;
    std::unique_ptr<GeneralSettingViewController> pane;
};

// With no keys stored every box opens unchecked; with every setting on, checked. Either way the
// loaded states run no action.
TEST_F(GeneralSettingViewControllerTest, BoxesOpenWithTheStoredStatesAndRunNoAction) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "all on" : "none stored");
        // Clears the settings for each pass, but not the autostart folder; that is still empty in
        // the second pass because the first one adds no login item.
        test::clearSettings();
        if (stored) {
            const auto suite = CVTDefaults::suite();
            for (const QString& key :
                 {CVTDefaultsShowUrl, KCVTDefaultsHideDockIcon, KCVTDefaultsSetPostPrivate, KCVTDefaultsSetPostUnread})
                suite->setBool(key, true);
            suite->synchronize();
            // Toggling adds an item only because none exists yet; a second call would remove it
            // again.
            ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
        }
        // Taken before the pane exists, so that a default written while it is built or shown would
        // be noticed.
        const QStringList keysBefore = CVTDefaults::suite()->allKeys();
        GeneralSettingViewController& general = make();
        // Connected once the pane is built, so it covers the showing of the pane but not its
        // construction.
        QSignalSpy showUrl(&general, &GeneralSettingViewController::showUrlToggled);
        showPane();
        for (QCheckBox* box : {general.showUrlButton(), general.hideDockButton(), general.postPrivateButton(),
                               general.postUnreadButton(), general.launchAtLoginButton()}) {
            SCOPED_TRACE(box->text().toStdString());
            EXPECT_EQ(box->isChecked(), stored);
        }
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(showUrl.count(), 0);
        EXPECT_EQ(CVTDefaults::suite()->allKeys(), keysBefore);
        // Loading the box state must not toggle the login item: still none in the first pass,
        // still one in the second.
        EXPECT_EQ(MEVLaunchUtil::itemsInLoginItems(location).size(), stored ? 1 : 0);
        EXPECT_EQ(general.openWindowShotcutView()->defaultsKey(), KCVTDefaultsOpenWindowShortcut);
        EXPECT_EQ(general.addPostShotcutView()->defaultsKey(), KCVTDefaultsAddPostShortcut);
    }
}

TEST_F(GeneralSettingViewControllerTest, AClickWritesItsKeyAndPostsItsNotification) {
    GeneralSettingViewController& general = make();
    QSignalSpy showUrl(&general, &GeneralSettingViewController::showUrlToggled);
    showPane();
    // The dock rows fix an order. Switching on logs "dock 1 stored=0" and then "notification
    // hidden=1", so the process is switched before the write and the notification is posted after
    // it. Observers can therefore read the new value from the settings.
    const struct {
        QCheckBox* box;
        QString key;
        QStringList logOn, logOff;  // what the click does beside the write
        int showUrlSignals;
    } cases[] = {
        {general.hideDockButton(),
         KCVTDefaultsHideDockIcon,
         {u"dock 1 stored=0"_s, u"notification hidden=1"_s},
         {u"dock 0 stored=1"_s, u"notification hidden=0"_s},
         0},
        {general.postPrivateButton(), KCVTDefaultsSetPostPrivate, {}, {}, 0},
        {general.showUrlButton(), CVTDefaultsShowUrl, {}, {}, 1},
        {general.postUnreadButton(), KCVTDefaultsSetPostUnread, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        log.clear();
        showUrl.clear();
        click(c.box);
        EXPECT_TRUE(c.box->isChecked());
        EXPECT_TRUE(CVTDefaults::suite()->boolForKey(c.key));
        EXPECT_TRUE(CVTDefaults::suite()->contains(c.key));
        EXPECT_EQ(log, c.logOn);
        EXPECT_EQ(showUrl.count(), c.showUrlSignals);

        // The second click takes the same box back to off, so each row starts from an unchecked
        // box and an empty log.
        log.clear();
        showUrl.clear();
        click(c.box);
        EXPECT_FALSE(c.box->isChecked());
        // Unchecking stores false and keeps the key, which differs from a setting that was never
        // touched.
        EXPECT_TRUE(CVTDefaults::suite()->contains(c.key));
        EXPECT_FALSE(CVTDefaults::suite()->boolForKey(c.key));
        EXPECT_EQ(log, c.logOff);
        EXPECT_EQ(showUrl.count(), c.showUrlSignals);
    }
    // Each click wrote its own key only.
    EXPECT_EQ(CVTDefaults::suite()->allKeys().size(), 4);
}

TEST_F(GeneralSettingViewControllerTest, LaunchAtLoginBoxShowsTheFolderAfterEachClick) {
    GeneralSettingViewController& general = make();
    showPane();
    QCheckBox* box = general.launchAtLoginButton();
    click(box);
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(MEVLaunchUtil::isLaunchAtStartup(location));

    // Removed outside the program while the box is on: the click adds it again, and the box stays on.
    ASSERT_TRUE(QFile::remove(*MEVLaunchUtil::itemRefInLoginItems(location)));
    // The click itself unchecks the box, but the toggle finds no item and adds one. The box then
    // has to show the folder's state and not the click's.
    click(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(MEVLaunchUtil::isLaunchAtStartup(location));

    // Two items of this program: one click removes both.
    QFile second(QDir(location.autostartFolder).filePath(u"second.desktop"_s));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    // The file has another name than the program's own item, so it can only be recognized by the
    // command in its Exec line. The value is built with the same helper because the program path
    // holds a blank.
    second.write("[Desktop Entry]\nType=Application\nExec=" +
                 DesktopEntryExec::execValue({location.programPath})->toUtf8() + "\n");
    // Closing writes the buffered text out; before that the click could read an incomplete entry.
    second.close();
    click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(MEVLaunchUtil::isLaunchAtStartup(location));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(GeneralSettingViewControllerTest, LaunchAtLoginIsReadAgainWhenThePaneIsShown) {
    GeneralSettingViewController& general = make();
    showPane();
    EXPECT_FALSE(general.launchAtLoginButton()->isChecked());
    // The item is added while the pane is hidden and no box is clicked, so only reading the folder
    // again on show can check the box.
    pane->hide();
    ASSERT_TRUE(MEVLaunchUtil::toggleLaunchAtStartup(location).ok());
    showPane();
    EXPECT_TRUE(general.launchAtLoginButton()->isChecked());
}

TEST_F(GeneralSettingViewControllerTest, FailedLaunchAtLoginIsToldAndTheBoxStaysOff) {
    // No file can be created in this folder, whatever rights the test runs with, so adding the
    // item fails when it is written.
    location.autostartFolder = QStringLiteral("/proc/self");
    GeneralSettingViewController& general = make();
    showPane();
    click(general.launchAtLoginButton());
    // The click had checked the box, so it must have been set back after the failure.
    EXPECT_FALSE(general.launchAtLoginButton()->isChecked());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(u"/proc/self/corvat.desktop"_s)) << alerts[0].toStdString();

    // A path the entry cannot carry is refused with its own text.
    alerts.clear();
    // The old pane was built with the old location; the new folder and program path take effect
    // through the make() below.
    pane.reset();
    location.autostartFolder = home.filePath(QStringLiteral("autostart"));
    // The folder is usable again, so the tab in the path is the only reason left to refuse. The
    // alert then has its own text and not the file error seen above.
    location.programPath = home.filePath(QStringLiteral("bad\tname/corvat"));
    make();
    showPane();
    click(pane->launchAtLoginButton());
    EXPECT_EQ(alerts, QStringList{StringTable::text("Preference_Launch_Path_Refused")});
    EXPECT_FALSE(pane->launchAtLoginButton()->isChecked());
}

TEST_F(GeneralSettingViewControllerTest, WithoutHotKeysTheRecordersSaySo) {
    GeneralSettingViewController& general = make();
    showPane();
    // Without a hot key service a recorded shortcut could not work, so both recorders are disabled
    // and a visible label gives the reason.
    EXPECT_FALSE(general.openWindowShotcutView()->isEnabled());
    EXPECT_FALSE(general.addPostShotcutView()->isEnabled());
    EXPECT_TRUE(general.shortcutMessageLabel()->isVisible());
    EXPECT_EQ(general.shortcutMessageLabel()->text(), StringTable::text("Preference_Shortcut_Unsupported"));
}

// The boxes as drawn: a click changes the pixels of its own box only.
TEST_F(GeneralSettingViewControllerTest, ClickedBoxIsDrawnChecked) {
    GeneralSettingViewController& general = make();
    showPane();
    // Grabs only the rectangle of one box, so a change elsewhere in the pane cannot affect the
    // comparison.
    const auto boxImage = [&](QCheckBox* box) { return pane->grab(box->geometry()).toImage(); };
    const QImage urlBefore = boxImage(general.showUrlButton());
    const QImage dockBefore = boxImage(general.hideDockButton());
    click(general.showUrlButton());
    EXPECT_NE(boxImage(general.showUrlButton()), urlBefore);
    // Guards against a click that redraws or toggles its neighbour.
    EXPECT_EQ(boxImage(general.hideDockButton()), dockBefore);
    // The label is drawn: the box holds text pixels darker than the pane.
    const QImage drawn = boxImage(general.postPrivateButton());
    const QColor background = pane->palette().color(QPalette::Window);
    // Cuts off the left third with the check mark's frame, so the counted pixels come from the
    // label. An image 300 wide is read from 100 to 299.
    EXPECT_GT(pixelsUnlike(drawn.copy(drawn.width() / 3, 0, drawn.width() * 2 / 3, drawn.height()), background), 20);
}

// The two panes in the preferences window: a toolbar button with an image and a label for each,
// then the pane its button shows.
TEST_F(GeneralSettingViewControllerTest, BothPanesAreDrawnInThePreferencesWindow) {
    const auto suite = CVTDefaults::suite();
    // Stored before the account pane is built, so that its user name label has text to draw at the
    // end of this test.
    suite->setObject(CVTDefaultsUsername, QStringLiteral("alice"));
    suite->synchronize();
    GeneralSettingViewController& general = make();
    auto* account = new AccountSettingViewController;
    // Gives up ownership without deleting. Otherwise the reset in TearDown would delete a pane
    // that the window has already destroyed. The reference to the general pane stays valid as long
    // as the window lives.
    pane.release();  // the window takes both panes
    const auto window =
        PreferencesPanesWindow::createWithPanes({&general, account}, StringTable::text("Preference_Title"));
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), StringTable::text("Preference_Title"));
    EXPECT_EQ(window->selectedPaneIdentifier(), QStringLiteral("GeneralPreferences"));
    EXPECT_TRUE(general.isVisible());

    const QColor background = window->palette().color(QPalette::Window);
    const QList<QAction*> buttons = window->toolbar()->actions();
    // Fatal, because the lines below index both buttons.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), StringTable::text("Preference_General"));
    EXPECT_EQ(buttons[1]->text(), StringTable::text("Preference_Account"));
    for (QAction* action : buttons) {
        SCOPED_TRACE(action->text().toStdString());
        // The action itself has no picture on screen; the widget that the toolbar made for it is
        // what gets grabbed and clicked.
        QWidget* button = window->toolbar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        const QImage drawn = button->grab().toImage();
        // The image over the label: both leave their pixels.
        EXPECT_GT(pixelsUnlike(drawn.copy(0, 0, drawn.width(), drawn.height() / 2), background), 30);
        // The lower half is read apart from the upper one, so a large image cannot make up for a
        // missing label. For a height of 50 the label's part starts at row 25.
        EXPECT_GT(pixelsUnlike(drawn.copy(0, drawn.height() / 2, drawn.width(), drawn.height() / 2), background), 10);
    }

    QTest::mouseClick(window->toolbar()->widgetForAction(buttons[1]), Qt::LeftButton);
    EXPECT_EQ(window->selectedPaneIdentifier(), QStringLiteral("AccountPreferences"));
    // Waits while events run, since the panes may not have changed places when the click returns.
    // The label is grabbed only after its pane is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->isVisible() && !general.isVisible(); }));
    const QImage user = account->usernameLabel()->grab().toImage();
    EXPECT_GT(pixelsUnlike(user, background), 20);
}

}  // namespace
