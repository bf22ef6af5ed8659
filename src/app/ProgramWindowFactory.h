#pragma once

#include "windows/WindowFactory.h"

namespace corvat {

class GlobalShortcut;

// The windows of this build: the login window, the list window, the editor, the preferences
// window and the about window.
class ProgramWindowFactory final : public WindowFactory {
public:
    // The hot keys, whose grabs the preferences' recorders release while recording; none when
    // the desktop has none.
    explicit ProgramWindowFactory(GlobalShortcut* shortcuts = nullptr) : shortcuts_(shortcuts) {}

    std::unique_ptr<LoginWindow> makeLoginWindow(AppContext& context, std::function<void()> loginSucceeded) override;
    std::unique_ptr<ListWindow> makeListWindow(AppContext& context) override;
    std::unique_ptr<PostEditorWindow> makeEditor(AppContext& context, const PostDraft& draft,
                                                 CVTUpdateType type) override;
    std::unique_ptr<PreferencesWindow> makePreferencesWindow() override;
    std::unique_ptr<AboutWindow> makeAboutWindow() override;

private:
    GlobalShortcut* shortcuts_;
};

}  // namespace corvat
