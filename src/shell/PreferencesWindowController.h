#pragma once

#include "shell/GeneralSettingViewController.h"

#include "windows/PreferencesWindow.h"

#include <memory>

class QWidget;

namespace corvat {

class AccountSettingViewController;
class PreferencesPanesWindow;

// The program's preferences window: the General pane first and the Account pane second, under
// the title "Preference_Title", kept above the other windows. The panes' requests leave as the
// window interface's signals.
class PreferencesWindowController final : public PreferencesWindow {
    Q_OBJECT
public:
    explicit PreferencesWindowController(GeneralSettingViewController::Services services, QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    void show() override;

    QWidget* window() const;
    PreferencesPanesWindow* panesWindow() const { return window_.get(); }
    GeneralSettingViewController* general() const { return general_; }
    AccountSettingViewController* account() const { return account_; }

private:
    GeneralSettingViewController* general_;  // owned by the window, as its view
    AccountSettingViewController* account_;  // owned by the window, as its view
    std::unique_ptr<PreferencesPanesWindow> window_;
};

}  // namespace corvat
