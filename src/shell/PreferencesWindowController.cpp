#include "shell/PreferencesWindowController.h"

#include "shell/AccountSettingViewController.h"

#include "controls/PreferencesPanesWindow.h"

#include "platform/StringTable.h"

namespace corvat {

PreferencesWindowController::PreferencesWindowController(GeneralSettingViewController::Services services,
                                                         QObject* parent)
    : PreferencesWindow(parent),
      general_(new GeneralSettingViewController(std::move(services))),
      account_(new AccountSettingViewController) {
    window_ = PreferencesPanesWindow::createWithPanes({general_, account_}, StringTable::text("Preference_Title"));
    connect(general_, &GeneralSettingViewController::showUrlToggled, this, &PreferencesWindow::showUrlToggled);
    connect(account_, &AccountSettingViewController::logoutRequested, this, &PreferencesWindow::logoutRequested);
}

PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::show() { window_->showWindow(); }

QWidget* PreferencesWindowController::window() const { return window_.get(); }

}  // namespace corvat
