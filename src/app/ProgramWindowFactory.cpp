#include "ProgramWindowFactory.h"

#include "editor/CVTUpdatePostWindowController.h"
#include "listwindow/ListWindowController.h"
#include "shell/LoginWindowController.h"

namespace corvat {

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

std::unique_ptr<PreferencesWindow> ProgramWindowFactory::makePreferencesWindow() { return {}; }

std::unique_ptr<AboutWindow> ProgramWindowFactory::makeAboutWindow() { return {}; }

}  // namespace corvat
