#pragma once

#include "shell/CVTStatusItemManager.h"

#include "windows/WindowFactory.h"

#include "store/PostSaver.h"

#include "platform/BrowserScriptRunner.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvat {

class AppContext;
class CVTBizLayer;
class Post;

// The presentation layer: owns the status item and every window but the about window, decides
// at start whether an account is signed in, runs login and logout, and routes the add and edit
// roads into the editor. The list window's and the hot keys' requests arrive as signals it
// connects. Main thread only.
class CVTPresentLayer final : public QObject {
    Q_OBJECT
public:
    static inline const QString kKeychainService = QStringLiteral("Corvat");

    struct Options {
        std::shared_ptr<WindowFactory> windows;  // required: the program's windows
        QString keychainService = kKeychainService;
        BrowserScriptRunner::Options browserCapture;
        int dockReopenDelayMs = 1000;
        // The platform's reach; tests record them.
        std::function<bool()> isApplicationActive;  // default: the application state
        std::function<void()> activateApplication;  // default: nothing (see .cpp)
        std::function<void()> hideApplication;      // default: minimise the windows
        // Tells the user of a failed logout step without waiting for the answer; done runs once
        // the user has seen it (default: a warning box).
        std::function<void(const QString& text, std::function<void()> done)> alert;
        QString programPath;                                                         // default: this program
        std::function<bool(const QString& programPath, int delaySeconds)> relaunch;  // default: Relauncher
        std::function<void()> quit;                                                  // default: QCoreApplication::quit
    };

    // The business layer may be handed in later, before start. The context must outlive the layer.
    CVTPresentLayer(AppContext& context, CVTBizLayer* bizLayer, Options options);
    // Takes the business layer's hot-key requests from now on.
    void setBizLayer(CVTBizLayer* bizLayer);
    // The main menu the list window shows; it stays the caller's and outlives the window's use.
    void setMainMenu(QMenu* menu) { mainMenu_ = menu; }
    ~CVTPresentLayer() override;

    // Creates the status item on the first call, then reads the user name and, from the keychain,
    // the token: with both the program is signed in, else the login window shows.
    void start();
    void login();
    // Signs out (the account pane has asked the user): every timer, hot key, request and window of
    // the account stops first, then it leaves the store, the keychain and the settings, and the
    // program starts anew, also when one of those steps failed.
    void logout();
    void clearAllUserDefaultsData();
    void reopenProperWindow();
    void toggleDockIcon();
    void showPreference();
    void toggleTagView();
    void reloadData();
    void applicationDidResignActive();

    // The add road: without a draft the browser's front page (when it reports one) fills a new
    // draft; a URL that is stored already opens that bookmark in edit mode instead.
    void addPost(std::optional<PostDraft> given = std::nullopt);
    void editPost(const std::shared_ptr<Post>& post);
    // A URL event; ignored while signed out, held until start has decided.
    void addPostWithUrl(const QString& url, const std::optional<QString>& title);
    void loginDidSucceed();

    bool isSignedIn() const { return state_ == State::SignedIn; }
    CVTStatusItemManager* statusItemManager() const { return statusItemManager_.get(); }
    ListWindow* listWindow() const { return listWindow_.get(); }
    LoginWindow* loginWindow() const { return loginWindow_.get(); }
    PostEditorWindow* editor() const { return editor_.get(); }
    PreferencesWindow* preferencesWindow() const { return preferencesWindow_.get(); }

signals:
    // The start has decided (after the keychain answered).
    void startFinished(bool signedIn);
    // The logout has erased, cleared and asked for the relaunch.
    void logoutFinished();

private:
    enum class State { Unknown, SignedIn, SignedOut };

    void signIn(const QString& userName, const QString& token);
    void signOut();
    void showMainWindowForUser(const QString& userName);
    void addNotificationsObserver();
    void closeEditor();
    void openAddOrEdit(const PostDraft& draft, bool wasActive);
    void openEditor(const PostDraft& draft, CVTUpdateType type, bool wasActive);
    void editorDone(bool wasActive);
    void saveFromEditor(const PostDraft& edited, bool wasActive);
    void dropEditor();
    void finishLogout(bool saved, bool erased);
    void relaunchAfterLogout();

    AppContext& context_;
    QPointer<CVTBizLayer> bizLayer_;
    Options options_;
    PostSaver postSaver_;
    State state_ = State::Unknown;
    bool observing_ = false;
    bool loggingOut_ = false;
    int road_ = 0;  // counts add roads, so a late browser answer of an older road is dropped
    std::optional<std::pair<QString, std::optional<QString>>> pendingUrlEvent_;
    std::unique_ptr<CVTStatusItemManager> statusItemManager_;
    std::unique_ptr<ListWindow> listWindow_;
    QPointer<QMenu> mainMenu_;
    std::unique_ptr<LoginWindow> loginWindow_;
    std::unique_ptr<PostEditorWindow> editor_;
    std::unique_ptr<PreferencesWindow> preferencesWindow_;
};

}  // namespace corvat
