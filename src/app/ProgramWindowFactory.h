#pragma once

#include "windows/WindowFactory.h"

namespace corvat {

// The windows of this build: the login window, the list window and the editor. The preferences
// and about windows are not built yet and come back as nothing.
class ProgramWindowFactory final : public WindowFactory {
public:
    std::unique_ptr<LoginWindow> makeLoginWindow(AppContext& context, std::function<void()> loginSucceeded) override;
    std::unique_ptr<ListWindow> makeListWindow(AppContext& context) override;
    std::unique_ptr<PostEditorWindow> makeEditor(AppContext& context, const PostDraft& draft,
                                                 CVTUpdateType type) override;
    std::unique_ptr<PreferencesWindow> makePreferencesWindow() override;
    std::unique_ptr<AboutWindow> makeAboutWindow() override;
};

}  // namespace corvat
