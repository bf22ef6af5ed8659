#pragma once

#include "controls/PreferencesPane.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

class QPushButton;

namespace corvat {

// The Account preferences pane: the signed-in user's name and Log out, which asks once in a sheet
// on the preferences window and, on OK, asks the program to sign out. The question does not wait
// in a loop of its own: the program goes on running while it is up.
class AccountSettingViewController : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("AccountPreferences");
    // The sheet's answer for its default button ("Alert_OK").
    static constexpr int kAlertFirstButtonReturn = 1;

    explicit AccountSettingViewController(QWidget* parent = nullptr);
    ~AccountSettingViewController() override;

    // PreferencesPane
    QString paneIdentifier() const override { return kIdentifier; }
    QIcon paneImage() const override;
    QString paneLabel() const override;
    QWidget* paneView() override { return this; }

    // Log out: shows the question (once; a second click while it is up does nothing).
    void logout();
    // The question's answer: kAlertFirstButtonReturn signs out, anything else does nothing.
    void sheetDidEnd(int returnCode);

    QLabel* usernameLabel() const { return usernameLabel_; }
    QPushButton* logoutButton() const { return logoutButton_; }
    // The question while it is up.
    QMessageBox* logoutSheet() const { return sheet_; }

signals:
    // The user confirmed: the program signs out, without asking again. Sent at most once.
    void logoutRequested();

private:
    void awakeFromNib();

    QLabel* usernameLabel_ = nullptr;
    QPushButton* logoutButton_ = nullptr;
    QPointer<QMessageBox> sheet_;
    bool loggingOut_ = false;
};

}  // namespace corvat
