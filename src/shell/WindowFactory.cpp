#include "shell/WindowFactory.h"

#include "shell/LoginWindowController.h"

#include "editor/CVTUpdatePostWindowController.h"
#include "listwindow/ListWindowController.h"
#include "store/AppContext.h"

namespace corvat {

namespace {

// The windows of this build; a kind not built yet comes back as nothing.
class ProgramWindowFactory : public WindowFactory {
public:
    std::unique_ptr<LoginWindow> makeLoginWindow(std::function<void()> loginSucceeded) override {
        return std::make_unique<LoginWindowController>(std::move(loginSucceeded));
    }
    std::unique_ptr<ListWindow> makeListWindow() override {
        return std::make_unique<ListWindowController>(AppContext::current()->objectStore());
    }
    std::shared_ptr<PostEditorWindow> makeEditor(const PostDraft& draft, CVTUpdateType type) override {
        return std::make_shared<CVTUpdatePostWindowController>(draft, type);
    }
    std::unique_ptr<PreferencesWindow> makePreferencesWindow() override { return {}; }
    std::unique_ptr<AboutWindow> makeAboutWindow() override { return {}; }
};

}  // namespace

std::shared_ptr<WindowFactory> WindowFactory::programFactory() { return std::make_shared<ProgramWindowFactory>(); }

}  // namespace corvat
