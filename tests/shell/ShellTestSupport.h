/*
 * Test doubles for the shell's windows, a factory that hands them out, and a store context and
 * helpers for the tests around them. The factory owns one string log, and the windows it records
 * append to that same log by reference, so a test can check the order of calls across several
 * windows. Ownership of a window passes to the caller; the factory keeps just a pointer, through
 * which a test sets state or fires the stored handlers. The factory has to outlive its windows,
 * because their log lives in it.
 */
#pragma once

#include "windows/WindowFactory.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/WZGithubAPIClient.h"
#include "support/store/StoreTestContext.h"

#include "platform/ObjectStore.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvat::test {

// The real windows come later; these record what the presentation layer asks of them.

class RecordingLoginWindow final : public LoginWindow {
public:
    // The initialiser moves from the parameter, which hides the member of the same name.
    explicit RecordingLoginWindow(QStringList& log, std::function<void()> succeeded)
        : succeeded(std::move(succeeded)), log_(log) {}
    void show() override { log_.append(QStringLiteral("login.show")); }
    void showAndCenter() override { log_.append(QStringLiteral("login.showAndCenter")); }
    void close() override { log_.append(QStringLiteral("login.close")); }
    // Public so that a test can call it to act out a successful login; the window itself does not
    // call it.
    std::function<void()> succeeded;

private:
    QStringList& log_;
};

class RecordingListWindow final : public ListWindow {
public:
    explicit RecordingListWindow(QStringList& log) : log_(log) {}
    void show() override { log_.append(QStringLiteral("list.show")); }
    void showAndCenter() override { log_.append(QStringLiteral("list.showAndCenter")); }
    void close() override { log_.append(QStringLiteral("list.close")); }
    // Answers from the field below, which a test sets by hand; show and close do not change it.
    bool isMainWindow() const override { return main; }
    void reloadData() override { log_.append(QStringLiteral("list.reloadData")); }
    void refreshCurrentRows() override { log_.append(QStringLiteral("list.refreshCurrentRows")); }
    void toggleTagView() override { log_.append(QStringLiteral("list.toggleTagView")); }
    void dismissShortcutHint() override { log_.append(QStringLiteral("list.dismissShortcutHint")); }
    // The URL becomes part of the entry after one space, so a search of the log has to give the
    // whole text, URL included.
    void addPasteboardUrl(const QString& url) override { log_.append(QStringLiteral("list.addPasteboardUrl ") + url); }
    // Leaves no log entry; a test looks at mainMenu instead. The pointer is stored without taking
    // ownership.
    void setMainMenu(QMenu* menu) override { mainMenu = menu; }
    bool main = false;
    QMenu* mainMenu = nullptr;

private:
    QStringList& log_;
};

class RecordingEditor final : public PostEditorWindow {
public:
    // The draft is taken by value and kept, so a test can inspect what the editor was opened with
    // even after the caller's draft has changed.
    RecordingEditor(QStringList& log, PostDraft draft, CVTUpdateType type)
        : draft(std::move(draft)), type(type), log_(log) {}
    // Both handlers are stored, not called, so a test decides when the user cancels or finishes by
    // calling cancel or finish.
    void setCancelHandler(CancelHandler handler) override { cancel = std::move(handler); }
    void setFinishHandler(FinishHandler handler) override { finish = std::move(handler); }
    void showAndCenter() override { log_.append(QStringLiteral("editor.showAndCenter")); }
    // Marks the editor as closed but does not destroy it or call a handler; its lifetime stays
    // with whoever holds the unique_ptr.
    void close() override {
        closed = true;
        log_.append(QStringLiteral("editor.close"));
    }
    void showFailure(const QString& text) override {
        failures.append(text);
        log_.append(QStringLiteral("editor.showFailure"));
    }
    PostDraft draft;
    CVTUpdateType type;
    CancelHandler cancel;
    FinishHandler finish;
    bool closed = false;
    QStringList failures;

private:
    QStringList& log_;
};

class RecordingPreferences final : public PreferencesWindow {
public:
    explicit RecordingPreferences(QStringList& log) : log_(log) {}
    void show() override { log_.append(QStringLiteral("preferences.show")); }

private:
    QStringList& log_;
};

class RecordingWindowFactory final : public WindowFactory {
public:
    // The "make" entry is logged before the window exists, so it comes ahead of any entry the
    // window adds.
    std::unique_ptr<LoginWindow> makeLoginWindow(AppContext& context, std::function<void()> loginSucceeded) override {
        log.append(QStringLiteral("make login"));
        contexts.push_back(&context);
        auto window = std::make_unique<RecordingLoginWindow>(log, std::move(loginSucceeded));
        login = window.get();
        return window;
    }
    std::unique_ptr<ListWindow> makeListWindow(AppContext& context) override {
        log.append(QStringLiteral("make list"));
        contexts.push_back(&context);
        auto window = std::make_unique<RecordingListWindow>(log);
        list = window.get();
        return window;
    }
    std::unique_ptr<PostEditorWindow> makeEditor(AppContext& context, const PostDraft& draft,
                                                 CVTUpdateType type) override {
        log.append(QStringLiteral("make editor"));
        contexts.push_back(&context);
        auto editor = std::make_unique<RecordingEditor>(log, draft, type);
        // Entries are added and not removed, so the size of the list is the number of editors
        // made, including those already destroyed.
        editors.emplace_back(editor.get());
        return editor;
    }
    std::unique_ptr<PreferencesWindow> makePreferencesWindow() override {
        log.append(QStringLiteral("make preferences"));
        // With the hook set, the call is still logged, but the preferences pointer is left as it
        // was.
        if (makePreferences) return makePreferences();
        auto window = std::make_unique<RecordingPreferences>(log);
        preferences = window.get();
        return window;
    }
    // When set, makes the preferences window instead of a recording one.
    std::function<std::unique_ptr<PreferencesWindow>()> makePreferences;
    QPointer<RecordingPreferences> preferences;
    // Gives no window and logs nothing, so code under test that asks for one receives a null
    // pointer.
    std::unique_ptr<AboutWindow> makeAboutWindow() override { return {}; }

    // The editor made last, while it is still there.
    QPointer<RecordingEditor> lastEditor() const { return editors.empty() ? nullptr : editors.back(); }
    // Counts entries equal to the whole text, not those that merely start with it.
    int count(const QString& entry) const { return int(log.count(entry)); }

    QStringList log;
    QPointer<RecordingLoginWindow> login;
    // A plain pointer, unlike the QPointers here: it does not turn null when the list window is
    // destroyed, so use it only while the owner keeps the window.
    RecordingListWindow* list = nullptr;
    std::vector<QPointer<RecordingEditor>> editors;
    // The context each login, list and editor window was made with, in order.
    std::vector<AppContext*> contexts;
};

// A real store file in a temporary folder, behind the application context, with no account.
class ShellTestContext : public StoreTestContext {
public:
    // Both service addresses point at the local machine, so requests made through them do not
    // reach the real service.
    ShellTestContext()
        : StoreTestContext(QUrl(QStringLiteral("http://127.0.0.1:9/v1/")), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                           QStringLiteral("https://github.com"), false) {}
};

// Writes and reads the keychain synchronously (the session's real Secret Service).
bool writeKeychain(const QString& service, const QString& account, const QString& secret);
std::optional<QString> readKeychain(const QString& service, const QString& account);

// A browser script in the folder: it reports the page (or nothing) and touches the marker file.
QString writeBrowserScript(const QTemporaryDir& dir, const std::optional<QString>& url, const QString& title);

}  // namespace corvat::test
