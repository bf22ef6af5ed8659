/*
 * Drives the account settings pane through its real widgets: the label with the stored user name,
 * and the sign-out button with its confirmation sheet. A test stores settings first, then builds
 * the pane with make(), opens the sheet by a click and answers it with the mouse, Escape or
 * reject(). The sheet's end is seen through the event loop, so the tests wait for logoutSheet() to
 * become null or for logoutRequested. The settings suite is shared by the whole process and is
 * cleared before and after each test.
 */
#include "support/store/SettingsTestUtil.h"

#include "shell/AccountSettingViewController.h"

#include "store/CVTDefaults.h"

#include "platform/StringTable.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvat;

namespace {

class AccountSettingViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearSettings(); }
    void TearDown() override {
        // The pane goes first, so that no live pane is left while the settings under it are
        // cleared.
        pane.reset();
        test::clearSettings();
    }

    void storeUser(const QString& name) {
        const auto suite = CVTDefaults::suite();
        suite->setObject(CVTDefaultsUsername, name);
        // A second setting beside the name, so that the cancel test can tell that neither of them
        // was wiped.
        suite->setBool(KCVTDefaultsSetPostPrivate, true);
        suite->synchronize();
    }
    // The pane reads the settings that are there now, so storeUser() has to come before this call.
    // A simulated click needs a window that is really on screen, hence the wait.
    AccountSettingViewController& make() {
        pane = std::make_unique<AccountSettingViewController>();
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        return *pane;
    }
    // Returns with the sheet still open, since the sign-out question runs no loop of its own. The
    // result is null, with a failed expectation, when no sheet came up, so callers assert on it
    // before use.
    QMessageBox* openSheet() {
        QTest::mouseClick(pane->logoutButton(), Qt::LeftButton);
        QMessageBox* sheet = pane->logoutSheet();
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        }
        return sheet;
    }
    // Finds a button by its text from the string table, so the lookup holds in whatever language
    // the table gives. Null when no button carries that text.
    QAbstractButton* buttonTitled(QMessageBox* sheet, const char* key) {
        for (QAbstractButton* button : sheet->buttons())
            if (button->text() == StringTable::text(key)) return button;
        return nullptr;
    }

    std::unique_ptr<AccountSettingViewController> pane;
};

TEST_F(AccountSettingViewControllerTest, ShowsTheStoredUserAsPlainText) {
    storeUser(QStringLiteral("<b>alice</b>"));
    AccountSettingViewController& account = make();
    EXPECT_EQ(account.usernameLabel()->text(), QStringLiteral("<b>alice</b>"));
    // Checking text() is not enough: it returns the raw string in either format, while a label
    // that detects rich text would show a bold "alice" without the tags.
    EXPECT_EQ(account.usernameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(account.paneIdentifier(), QStringLiteral("AccountPreferences"));
    EXPECT_EQ(account.paneLabel(), StringTable::text("Preference_Account"));
    EXPECT_FALSE(account.paneImage().isNull());
}

TEST_F(AccountSettingViewControllerTest, NoUserStoredLeavesTheLabelEmpty) {
    EXPECT_TRUE(make().usernameLabel()->text().isEmpty());
}

TEST_F(AccountSettingViewControllerTest, CancelOnTheQuestionChangesNothing) {
    storeUser(QStringLiteral("alice"));
    AccountSettingViewController& account = make();
    QSignalSpy requested(&account, &AccountSettingViewController::logoutRequested);
    QMessageBox* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), StringTable::text("Alert_Warning"));
    EXPECT_EQ(sheet->informativeText(), StringTable::text("Alert_Confirm_logout"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->buttons().size(), 2);
    EXPECT_EQ(sheet->defaultButton(), buttonTitled(sheet, "Alert_OK"));

    QAbstractButton* cancel = buttonTitled(sheet, "Alert_Cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The pane forgets the sheet through the event loop, not necessarily within the click itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.logoutSheet() == nullptr; }));
    EXPECT_EQ(requested.count(), 0);
    EXPECT_TRUE(account.logoutButton()->isEnabled());
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(CVTDefaultsUsername), QStringLiteral("alice"));
    EXPECT_TRUE(CVTDefaults::suite()->boolForKey(KCVTDefaultsSetPostPrivate));

    // Escape is Cancel too.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.logoutSheet() == nullptr; }));
    EXPECT_EQ(requested.count(), 0);
}

TEST_F(AccountSettingViewControllerTest, OkAsksTheProgramToSignOutOnce) {
    AccountSettingViewController& account = make();
    QSignalSpy requested(&account, &AccountSettingViewController::logoutRequested);
    QMessageBox* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // A second click while the question is up makes no second question.
    account.logout();
    EXPECT_EQ(account.logoutSheet(), sheet);

    QTest::mouseClick(buttonTitled(sheet, "Alert_OK"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested.count() == 1; }));
    EXPECT_FALSE(account.logoutButton()->isEnabled());
    // Once sign-out has been asked for, neither another logout() nor a repeated OK result may send
    // the signal again, so the count stays at 1.
    account.logout();
    EXPECT_EQ(account.logoutSheet(), nullptr);
    account.sheetDidEnd(AccountSettingViewController::kAlertFirstButtonReturn);
    EXPECT_EQ(requested.count(), 1);
}

// The question waits in no loop of its own: the call returns with it up, and timers go on.
TEST_F(AccountSettingViewControllerTest, QuestionDoesNotHoldTheProgram) {
    AccountSettingViewController& account = make();
    bool fired = false;
    // Set before logout() so that a nested event loop inside that call would be the first to fire
    // it.
    QTimer::singleShot(10, [&] { fired = true; });
    account.logout();
    ASSERT_NE(account.logoutSheet(), nullptr);
    // Timers fire only from an event loop, so false here proves that logout() returned without
    // running one long enough for the 10 ms to pass.
    EXPECT_FALSE(fired);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }));
    EXPECT_TRUE(account.logoutSheet()->isVisible());
    // Answers the question, so that the pane is not destroyed with it still open.
    account.logoutSheet()->reject();
}

}  // namespace
