#include "shell/WindowFactory.h"

namespace corvat {

namespace {

class EmptyWindowFactory : public WindowFactory {
public:
    std::unique_ptr<LoginWindow> makeLoginWindow(std::function<void()>) override { return {}; }
    std::unique_ptr<ListWindow> makeListWindow() override { return {}; }
    std::shared_ptr<PostEditorWindow> makeEditor(const PostDraft&, CVTUpdateType) override { return {}; }
    std::unique_ptr<PreferencesWindow> makePreferencesWindow() override { return {}; }
    std::unique_ptr<AboutWindow> makeAboutWindow() override { return {}; }
};

}  // namespace

std::shared_ptr<WindowFactory> WindowFactory::programFactory() { return std::make_shared<EmptyWindowFactory>(); }

}  // namespace corvat
