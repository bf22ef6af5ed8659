/*
 * Builds the general preferences pane, loads the stored settings into its controls and writes each
 * click back at once, so there is no apply step. The constructor fills in missing services first,
 * then creates the controls, then loads their values; the later steps rely on the earlier ones.
 * Launch at login is the exception among the boxes: it mirrors the autostart state, which is read
 * again whenever the pane is shown and after each toggle. The Dock-icon and show-URL boxes also
 * announce their change once it is stored.
 */
#include "shell/GeneralSettingViewController.h"

#include "shell/DockIconMode.h"

#include "controls/ShortcutRecorder.h"

#include "store/CVTDefaults.h"
#include "store/Notifications.h"

#include "platform/GlobalShortcut.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>

namespace corvat {

namespace {

// A warning on the window, not waited for: nothing runs a loop of its own meanwhile.
void warnOnWindow(QWidget* pane, const QString& text) {
    // Nobody keeps a pointer to the box: it deletes itself when closed, and as a child of the
    // window it goes with the window if that is destroyed first.
    auto* box = new QMessageBox(QMessageBox::Warning, StringTable::text("Alert_Warning"), text, QMessageBox::Ok,
                                pane->window());
    // The text may carry a failure's detail, whose characters must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Turns a failed toggle into the text for the alert; only Failure::None gives an empty one.
QString launchFailureText(const MEVLaunchUtil::Outcome& outcome) {
    switch (outcome.failure) {
    case MEVLaunchUtil::Failure::None: return {};
    case MEVLaunchUtil::Failure::PathRefused: return StringTable::text("Preference_Launch_Path_Refused");
    case MEVLaunchUtil::Failure::NotRemoved:
        return StringTable::text("Preference_Launch_Not_Removed").arg(outcome.detail);
    case MEVLaunchUtil::Failure::FolderNotMade:
    // Both cases share the text after the switch. With no default branch the compiler can point
    // out a newly added failure, which would otherwise end up with that text too.
    case MEVLaunchUtil::Failure::NotWritten: break;
    }
    return StringTable::text("Preference_Launch_Not_Written").arg(outcome.detail);
}

}  // namespace

GeneralSettingViewController::GeneralSettingViewController(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // The toggle methods call these three services without testing them, so each gets a fallback
    // before a click can arrive. services_.shortcuts gets none and may stay null; awakeFromNib
    // deals with that.
    if (!services_.notifications) services_.notifications = &NotificationCenter::defaultCenter();
    if (!services_.setDockIconHidden)
        services_.setDockIconHidden = [](bool hidden) { DockIconMode::instance().setHidden(hidden); };
    // The window is looked up when the alert runs, not here, because the pane may be placed into
    // another window after construction.
    if (!services_.alert) services_.alert = [this](const QString& text) { warnOnWindow(this, text); };
    buildView();
    awakeFromNib();
}

GeneralSettingViewController::~GeneralSettingViewController() = default;

QIcon GeneralSettingViewController::paneImage() const {
    // The style's computer icon steps in when the desktop's icon theme has no such entry.
    return QIcon::fromTheme(QStringLiteral("preferences-desktop"),
                            QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
}

QString GeneralSettingViewController::paneLabel() const { return StringTable::text("Preference_General"); }

void GeneralSettingViewController::buildView() {
    openWindowShotcutView_ = new ShortcutRecorder(services_.shortcuts, this);
    addPostShotcutView_ = new ShortcutRecorder(services_.shortcuts, this);
    shortcutMessageLabel_ = new QLabel(this);
    shortcutMessageLabel_->setTextFormat(Qt::PlainText);
    shortcutMessageLabel_->setWordWrap(true);
    shortcutMessageLabel_->setVisible(false);
    // Makes a box from its text key and ties it to the member function that handles its click;
    // this does not place it in the layout.
    const auto box = [this](const char* key, void (GeneralSettingViewController::*action)()) {
        auto* button = new QCheckBox(StringTable::text(key), this);
        // A click, not a change of state: loading a state runs no action.
        connect(button, &QCheckBox::clicked, this, action);
        return button;
    };
    showUrlButton_ = box("Preference_Show_Url", &GeneralSettingViewController::toggleShowUrl);
    hideDockButton_ = box("Preference_Hide_Dock", &GeneralSettingViewController::toggleDockIcon);
    postPrivateButton_ = box("Preference_Post_Private", &GeneralSettingViewController::togglePostPrivate);
    postUnreadButton_ = box("Preference_Post_Unread", &GeneralSettingViewController::toggleToread);
    launchAtLoginButton_ = box("Preference_Launch_At_Login", &GeneralSettingViewController::toggleLaunchAtLogin);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* shortcuts = new QFormLayout;
    shortcuts->addRow(StringTable::text("Preference_Shortcut_Open_Window"), openWindowShotcutView_);
    shortcuts->addRow(StringTable::text("Preference_Shortcut_Add_Post"), addPostShotcutView_);
    layout->addLayout(shortcuts);
    layout->addWidget(shortcutMessageLabel_);
    layout->addSpacing(8);
    for (QCheckBox* button :
         {showUrlButton_, hideDockButton_, postPrivateButton_, postUnreadButton_, launchAtLoginButton_})
        layout->addWidget(button);
    layout->addStretch();

    // Both recorders share one message label: the latest refusal replaces the text, and a shortcut
    // recorded in either one hides it, also when the refusal came from the other.
    const auto refused = [this](const QString& reason) {
        shortcutMessageLabel_->setText(reason);
        shortcutMessageLabel_->setVisible(true);
    };
    const auto recorded = [this] { shortcutMessageLabel_->setVisible(false); };
    for (ShortcutRecorder* recorder : {openWindowShotcutView_, addPostShotcutView_}) {
        connect(recorder, &ShortcutRecorder::shortcutRefused, this, refused);
        connect(recorder, &ShortcutRecorder::shortcutRecorded, this, recorded);
    }
}

void GeneralSettingViewController::awakeFromNib() {
    openWindowShotcutView_->bindDefaultsKey(KCVTDefaultsOpenWindowShortcut);
    addPostShotcutView_->bindDefaultsKey(KCVTDefaultsAddPostShortcut);
    // The null test has to come first, as isConnected() is called through the pointer. Without a
    // working shortcut service both recorders are turned off and the label says why; the boxes
    // below are still loaded and usable.
    if (!services_.shortcuts || !services_.shortcuts->isConnected()) {
        openWindowShotcutView_->setEnabled(false);
        addPostShotcutView_->setEnabled(false);
        shortcutMessageLabel_->setText(StringTable::text("Preference_Shortcut_Unsupported"));
        shortcutMessageLabel_->setVisible(true);
    }

    const auto suite = CVTDefaults::suite();
    showUrlButton_->setChecked(suite->boolForKey(CVTDefaultsShowUrl));
    hideDockButton_->setChecked(suite->boolForKey(KCVTDefaultsHideDockIcon));
    postUnreadButton_->setChecked(suite->boolForKey(KCVTDefaultsSetPostUnread));
    postPrivateButton_->setChecked(suite->boolForKey(KCVTDefaultsSetPostPrivate));
    refreshLaunchAtLogin();
}

// The autostart entry can change outside the program while the pane is hidden, so it is read again
// at each show. The other boxes are loaded only at construction.
void GeneralSettingViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshLaunchAtLogin();
}

// Synchronises after every single write, so a changed setting does not wait for a later save.
void GeneralSettingViewController::writeSetting(const QString& key, bool value) {
    const auto suite = CVTDefaults::suite();
    suite->setBool(key, value);
    suite->synchronize();
}

void GeneralSettingViewController::toggleDockIcon() {
    const bool hidden = hideDockButton_->isChecked();
    services_.setDockIconHidden(hidden);
    // Stored before the notification goes out: an observer that rebuilds a menu from this setting,
    // as CVTStatusItemManager::updateStatusItemMenu does, would otherwise still read the old
    // value.
    writeSetting(KCVTDefaultsHideDockIcon, hidden);
    services_.notifications->post(KCVTToggleDockIconNotification);
}

void GeneralSettingViewController::togglePostPrivate() {
    writeSetting(KCVTDefaultsSetPostPrivate, postPrivateButton_->isChecked());
}

void GeneralSettingViewController::toggleShowUrl() {
    writeSetting(CVTDefaultsShowUrl, showUrlButton_->isChecked());
    // Emitted after the write, so a receiver that reads the setting finds the new value.
    emit showUrlToggled();
}

void GeneralSettingViewController::toggleToread() {
    writeSetting(KCVTDefaultsSetPostUnread, postUnreadButton_->isChecked());
}

void GeneralSettingViewController::toggleLaunchAtLogin() {
    // The toggle is given only the location, not the box's state, so the box and the real state
    // can differ after it.
    const MEVLaunchUtil::Outcome outcome = MEVLaunchUtil::toggleLaunchAtStartup(services_.launchLocation);
    // The box shows what the autostart folder holds now, whatever the click asked for.
    refreshLaunchAtLogin();
    // Comes after the refresh, so the box is already right when the warning appears. If switching
    // on fails, the click has ticked the box, the refresh unticks it as no entry is found, and
    // then the reason is shown.
    if (!outcome.ok()) services_.alert(launchFailureText(outcome));
}

void GeneralSettingViewController::refreshLaunchAtLogin() {
    // Setting the state in code emits no clicked signal, so this cannot start another toggle.
    launchAtLoginButton_->setChecked(MEVLaunchUtil::isLaunchAtStartup(services_.launchLocation));
}

}  // namespace corvat
