/*
 * Builds the concrete controller behind each window interface and returns it as a unique_ptr, so
 * callers work with the interfaces alone. Nothing is cached: each call makes a new object that the
 * caller owns. Windows that need the application context get it by reference, while the shortcuts
 * pointer given at construction reaches only the preferences window.
 */
#include "ProgramWindowFactory.h"

#include "editor/CVTUpdatePostWindowController.h"
#include "listwindow/ListWindowController.h"
#include "shell/DORAboutWindowController.h"
#include "shell/LoginWindowController.h"
#include "shell/PreferencesWindowController.h"

namespace corvat {

namespace {

// Adapts the about controller to the AboutWindow interface; the controller is held by value and so
// lives exactly as long as this wrapper.
class ProgramAboutWindow final : public AboutWindow {
public:
    void show() override { window_.showWindow(); }

private:
    DORAboutWindowController window_;
};

}  // namespace

std::unique_ptr<LoginWindow> ProgramWindowFactory::makeLoginWindow(AppContext& context,
                                                                   std::function<void()> loginSucceeded) {
    return std::make_unique<LoginWindowController>(context, std::move(loginSucceeded));
}

std::unique_ptr<ListWindow> ProgramWindowFactory::makeListWindow(AppContext& context) {
    return std::make_unique<ListWindowController>(context);
}

std::unique_ptr<PostEditorWindow> ProgramWindowFactory::makeEditor(AppContext& context, const PostDraft& draft,
                                                                   CVTUpdateType type) {
    return std::make_unique<CVTUpdatePostWindowController>(context, draft, type);
}

std::unique_ptr<PreferencesWindow> ProgramWindowFactory::makePreferencesWindow() {
    GeneralSettingViewController::Services services;
    // Null when the desktop has no hot keys; the pointer is borrowed, not owned.
    services.shortcuts = shortcuts_;
    return std::make_unique<PreferencesWindowController>(std::move(services));
}

std::unique_ptr<AboutWindow> ProgramWindowFactory::makeAboutWindow() { return std::make_unique<ProgramAboutWindow>(); }

}  // namespace corvat
