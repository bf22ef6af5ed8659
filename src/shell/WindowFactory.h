#pragma once

#include "store/PostDraft.h"

#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace corvat {

// What the presentation layer asks of each of the program's windows. The windows themselves
// live elsewhere and are handed in through a WindowFactory.

class LoginWindow {
public:
    virtual ~LoginWindow() = default;
    virtual void show() = 0;
    // Makes the window key, brings it to the front and centres it.
    virtual void showAndCenter() = 0;
    virtual void close() = 0;
};

class ListWindow {
public:
    virtual ~ListWindow() = default;
    // Brings the window to the front without activating the program.
    virtual void show() = 0;
    virtual void showAndCenter() = 0;
    virtual void close() = 0;
    virtual bool isMainWindow() const = 0;
    // Reloads the bookmark list and then the tag list.
    virtual void reloadData() = 0;
    virtual void toggleTagView() = 0;
    virtual void dismissShortcutHint() = 0;
    // A URL found on the clipboard; the window decides whether to offer it.
    virtual void addPasteboardUrl(const QString& url) = 0;
    // The program's main menu, shown in the window's menu bar; the menu stays the caller's.
    virtual void setMainMenu(QMenu* /*menu*/) {}
};

enum class CVTUpdateType { Add = 0, Edit = 1 };

// The add/edit window. It works on a draft and never changes the store itself: Save hands the
// draft to the finish handler, Cancel calls the cancel handler.
class PostEditorWindow {
public:
    using CancelHandler = std::function<void()>;
    using FinishHandler = std::function<void(const PostDraft& draft)>;

    virtual ~PostEditorWindow() = default;
    virtual void setCancelHandler(CancelHandler handler) = 0;
    virtual void setFinishHandler(FinishHandler handler) = 0;
    virtual void showAndCenter() = 0;
    // Orders the window out without running either handler.
    virtual void close() = 0;
};

class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;
    virtual void show() = 0;
};

class AboutWindow {
public:
    virtual ~AboutWindow() = default;
    virtual void show() = 0;
};

// Makes the program's windows. A window kind the factory cannot make yet comes back as nothing,
// and the caller goes on without it.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual std::unique_ptr<LoginWindow> makeLoginWindow(std::function<void()> loginSucceeded) = 0;
    virtual std::unique_ptr<ListWindow> makeListWindow() = 0;
    virtual std::shared_ptr<PostEditorWindow> makeEditor(const PostDraft& draft, CVTUpdateType type) = 0;
    virtual std::unique_ptr<PreferencesWindow> makePreferencesWindow() = 0;
    virtual std::unique_ptr<AboutWindow> makeAboutWindow() = 0;

    // The factory of this build: the windows built so far.
    static std::shared_ptr<WindowFactory> programFactory();
};

}  // namespace corvat
