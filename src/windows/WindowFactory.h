#pragma once

#include "windows/ListWindow.h"
#include "windows/LoginWindow.h"
#include "windows/PostEditorWindow.h"
#include "windows/PreferencesWindow.h"

#include <functional>
#include <memory>

namespace corvat {

class AppContext;

class AboutWindow {
public:
    virtual ~AboutWindow() = default;
    virtual void show() = 0;
};

// Makes the program's windows; the program's own factory is made where the program is put
// together. Each window is handed the context it works in (the store and the web clients). A
// window kind the factory cannot make yet comes back as nothing, and the caller goes on without it.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual std::unique_ptr<LoginWindow> makeLoginWindow(AppContext& context, std::function<void()> loginSucceeded) = 0;
    virtual std::unique_ptr<ListWindow> makeListWindow(AppContext& context) = 0;
    virtual std::unique_ptr<PostEditorWindow> makeEditor(AppContext& context, const PostDraft& draft,
                                                         CVTUpdateType type) = 0;
    virtual std::unique_ptr<PreferencesWindow> makePreferencesWindow() = 0;
    virtual std::unique_ptr<AboutWindow> makeAboutWindow() = 0;
};

}  // namespace corvat
