/*
 * Builds the account pane and carries a logout from the button to the program. A click opens a
 * window-modal question and returns at once; the answer arrives later through the sheet's finished
 * signal and is passed to sheetDidEnd, which emits logoutRequested on a yes. The sheet pointer
 * blocks a second question while one is up, and a flag blocks everything after the first
 * confirmation.
 */
#include "shell/AccountSettingViewController.h"

#include "store/CVTDefaults.h"

#include "platform/StringTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvat {

AccountSettingViewController::AccountSettingViewController(QWidget* parent) : QWidget(parent) {
    usernameLabel_ = new QLabel(this);
    usernameLabel_->setTextFormat(Qt::PlainText);
    usernameLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    logoutButton_ = new QPushButton(StringTable::text("Preference_Logout"), this);
    connect(logoutButton_, &QPushButton::clicked, this, &AccountSettingViewController::logout);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(StringTable::text("Preference_Account_User"), this));
    row->addWidget(usernameLabel_, 1);
    layout->addLayout(row);
    layout->addSpacing(12);
    layout->addWidget(logoutButton_, 0, Qt::AlignLeft);
    layout->addStretch();
    awakeFromNib();
}

AccountSettingViewController::~AccountSettingViewController() = default;

QIcon AccountSettingViewController::paneImage() const {
    return QIcon::fromTheme(QStringLiteral("system-users"),
                            QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon));
}

QString AccountSettingViewController::paneLabel() const { return StringTable::text("Preference_Account"); }

void AccountSettingViewController::awakeFromNib() {
    // With no stored name the label is left empty.
    usernameLabel_->setText(CVTDefaults::suite()->stringForKey(CVTDefaultsUsername).value_or(QString()));
}

void AccountSettingViewController::logout() {
    if (sheet_ || loggingOut_) return;
    auto* sheet = new QMessageBox(window());
    sheet->setIcon(QMessageBox::Warning);
    sheet->setTextFormat(Qt::PlainText);
    sheet->setWindowTitle(StringTable::text("Alert_Warning"));
    sheet->setText(StringTable::text("Alert_Warning"));
    sheet->setInformativeText(StringTable::text("Alert_Confirm_logout"));
    QPushButton* ok = sheet->addButton(StringTable::text("Alert_OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = sheet->addButton(StringTable::text("Alert_Cancel"), QMessageBox::RejectRole);
    sheet->setDefaultButton(ok);
    sheet->setEscapeButton(cancel);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for either button and for Escape. The pointer is cleared first, so a cancelled question
    // can be asked again; the sheet itself is still alive here, which the clickedButton call
    // relies on.
    connect(sheet, &QMessageBox::finished, this, [this, sheet, ok] {
        sheet_.clear();
        sheetDidEnd(sheet->clickedButton() == ok ? kAlertFirstButtonReturn : 0);
    });
    sheet_ = sheet;
    sheet->open();
}

void AccountSettingViewController::sheetDidEnd(int returnCode) {
    if (returnCode != kAlertFirstButtonReturn || loggingOut_) return;
    // Nothing in this class sets the flag back or enables the button again: after one confirmation
    // the pane stays spent, and this is what keeps the signal to a single emission.
    loggingOut_ = true;
    logoutButton_->setEnabled(false);
    emit logoutRequested();
}

}  // namespace corvat
