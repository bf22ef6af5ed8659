#pragma once

#include "controls/PreferencesPane.h"

#include "platform/MEVLaunchUtil.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace corvat {

class GlobalShortcut;
class NotificationCenter;
class ShortcutRecorder;

// The General preferences pane: the two global hot keys, the four booleans of the settings suite
// and launch at login. Every box acts on the user's click only; its initial state runs nothing.
class GeneralSettingViewController : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("GeneralPreferences");

    struct Services {
        // The hot keys, whose grabs the recorders release while recording; none: not available.
        GlobalShortcut* shortcuts = nullptr;
        // Where the Dock-icon setting is posted (default: the default centre).
        NotificationCenter* notifications = nullptr;
        // Switches the running program's Dock-icon mode (default: DockIconMode).
        std::function<void(bool hidden)> setDockIconHidden;
        // Which program launches at login, from which folder.
        MEVLaunchUtil::Location launchLocation = MEVLaunchUtil::programLocation();
        // Tells the user of a failure (default: a message box on the pane's window, not waited for).
        std::function<void(const QString& text)> alert;
    };

    explicit GeneralSettingViewController(Services services, QWidget* parent = nullptr);
    ~GeneralSettingViewController() override;

    // PreferencesPane
    QString paneIdentifier() const override { return kIdentifier; }
    QIcon paneImage() const override;
    QString paneLabel() const override;
    QWidget* paneView() override { return this; }

    // The actions of the boxes; each reads its own box.
    void toggleDockIcon();
    void togglePostPrivate();
    void toggleShowUrl();
    void toggleToread();
    void toggleLaunchAtLogin();

    ShortcutRecorder* openWindowShotcutView() const { return openWindowShotcutView_; }
    ShortcutRecorder* addPostShotcutView() const { return addPostShotcutView_; }
    QCheckBox* showUrlButton() const { return showUrlButton_; }
    QCheckBox* hideDockButton() const { return hideDockButton_; }
    QCheckBox* postPrivateButton() const { return postPrivateButton_; }
    QCheckBox* postUnreadButton() const { return postUnreadButton_; }
    QCheckBox* launchAtLoginButton() const { return launchAtLoginButton_; }
    // Why a recorded shortcut was refused, or that hot keys are not available here.
    QLabel* shortcutMessageLabel() const { return shortcutMessageLabel_; }

signals:
    // The show-URL setting changed: the list window refreshes its rows.
    void showUrlToggled();

protected:
    // The launch-at-login box is read again each time the pane is shown: the entry may have been
    // changed outside the program.
    void showEvent(QShowEvent* event) override;

private:
    void buildView();
    void awakeFromNib();
    void writeSetting(const QString& key, bool value);
    void refreshLaunchAtLogin();

    Services services_;
    ShortcutRecorder* openWindowShotcutView_ = nullptr;
    ShortcutRecorder* addPostShotcutView_ = nullptr;
    QCheckBox* showUrlButton_ = nullptr;
    QCheckBox* hideDockButton_ = nullptr;
    QCheckBox* postPrivateButton_ = nullptr;
    QCheckBox* postUnreadButton_ = nullptr;
    QCheckBox* launchAtLoginButton_ = nullptr;
    QLabel* shortcutMessageLabel_ = nullptr;
};

}  // namespace corvat
