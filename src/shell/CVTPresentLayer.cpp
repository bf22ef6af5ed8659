/*
 * Decides which window the user sees and carries a session from start to logout. A start looks for
 * a user name and a keychain token and ends signed in, with the list window, or signed out, with
 * the login window; a successful login runs the start again. One editor exists at a time, and
 * every new road to an editor raises a counter so that late browser answers are ignored. A logout
 * stops the running work, empties the store, erases the token, clears the settings and relaunches.
 * Much of this is asynchronous, so callbacks hold guarded pointers and check them.
 */
#include "shell/CVTPresentLayer.h"

#include "shell/WZBrowserCapture.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostSaver.h"
#include "store/WZGithubAPIClient.h"

#include "platform/KeychainStore.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectStore.h"
#include "platform/Relauncher.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace corvat {

namespace {

bool applicationIsActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

// X11 gives a program no way to bring itself forward; the window shown next is raised and
// activated by itself.
void activateNothing() {}

void minimiseWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized()) window->showMinimized();
}

// Not waited for: no loop of its own runs while the box is up.
void warn(const QString& text, std::function<void()> done) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Corvat"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the box is closed, so the caller's next step does not depend on the OK button.
    QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)] { done(); });
    box->open();
}

}  // namespace

// Gaps in the options are filled once here, so the rest of the class calls them without checking.
// The window factory has no default and must be given.
CVTPresentLayer::CVTPresentLayer(AppContext& context, CVTBizLayer* bizLayer, Options options)
    : context_(context), options_(std::move(options)), postSaver_(context) {
    Q_ASSERT_X(options_.windows, "CVTPresentLayer", "made without a window factory");
    setBizLayer(bizLayer);
    if (!options_.isApplicationActive) options_.isApplicationActive = applicationIsActive;
    if (!options_.activateApplication) options_.activateApplication = activateNothing;
    if (!options_.hideApplication) options_.hideApplication = minimiseWindows;
    if (!options_.alert) options_.alert = warn;
    if (options_.programPath.isEmpty()) options_.programPath = QCoreApplication::applicationFilePath();
    if (!options_.relaunch)
        options_.relaunch = [](const QString& path, int delay) { return Relauncher::relaunch(path, delay); };
    if (!options_.quit) options_.quit = [] { QCoreApplication::quit(); };
}

CVTPresentLayer::~CVTPresentLayer() = default;

void CVTPresentLayer::setBizLayer(CVTBizLayer* bizLayer) {
    // Dropping the old connections first means that setting the same layer twice does not make
    // each signal act twice. A null layer just detaches.
    if (bizLayer_) disconnect(bizLayer_, nullptr, this, nullptr);
    bizLayer_ = bizLayer;
    if (!bizLayer) return;
    connect(bizLayer, &CVTBizLayer::reopenProperWindowRequested, this, &CVTPresentLayer::reopenProperWindow);
    connect(bizLayer, &CVTBizLayer::addPostRequested, this, [this] { addPost(); });
}

// Runs at launch and again after each successful login, so the status item manager is made only
// the first time. It has to exist before signIn() or signOut(), which both use it unchecked.
void CVTPresentLayer::start() {
    if (!statusItemManager_) {
        CVTStatusItemManager::Actions actions;
        actions.openCorvat = [this] { reopenProperWindow(); };
        actions.addBookmark = [this] { addPost(); };
        actions.showPreference = [this] { showPreference(); };
        actions.quit = [this] { options_.quit(); };
        statusItemManager_ = std::make_unique<CVTStatusItemManager>(std::move(actions));
    }
    const QString userName = CVTDefaults::suite()->stringForKey(CVTDefaultsUsername).value_or(QString());
    if (userName.isEmpty()) {
        signOut();
        return;
    }
    QPointer<CVTPresentLayer> self(this);
    KeychainStore::readPassword(options_.keychainService, userName, [self, userName](std::optional<QString> token) {
        if (!self) return;
        // A missing token and an empty one are treated alike: the user has to log in again.
        if (token && !token->isEmpty()) self->signIn(userName, *token);
        else self->signOut();
    });
}

void CVTPresentLayer::signIn(const QString& userName, const QString& token) {
    // Set before the held URL event is replayed below, because addPostWithUrl() drops events
    // unless the state is signed in.
    state_ = State::SignedIn;
    statusItemManager_->setMode(CVTStatusItemModeLoggedIn);
    // The token is handed over before the list window appears.
    if (bizLayer_) bizLayer_->setupWithToken(token);
    showMainWindowForUser(userName);
    addNotificationsObserver();
    emit startFinished(true);
    if (pendingUrlEvent_) {
        // The exchange empties the slot before the event is used, so it is replayed once.
        const auto event = *std::exchange(pendingUrlEvent_, std::nullopt);
        addPostWithUrl(event.first, event.second);
    }
}

void CVTPresentLayer::signOut() {
    state_ = State::SignedOut;
    // A URL that was waiting for the sign-in state is given up, not kept for a later login.
    pendingUrlEvent_.reset();
    statusItemManager_->setMode(CVTStatusItemModeLoggedOut);
    login();
    emit startFinished(false);
}

void CVTPresentLayer::addNotificationsObserver() {
    // signIn() can run more than once in a process; a second set of observers would reload the
    // list twice for each notification.
    if (observing_) return;
    observing_ = true;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(KCVTGetAllDataSuccessNotification, this, [this] { reloadData(); });
    center.observe(KCVTAddPostFinishedNotification, this, [this] { reloadData(); });
    center.observe(KCVTToggleDockIconNotification, this, [this] { toggleDockIcon(); });
}

void CVTPresentLayer::login() {
    if (!loginWindow_) loginWindow_ = options_.windows->makeLoginWindow(context_, [this] { loginDidSucceed(); });
    if (loginWindow_) loginWindow_->show();
}

void CVTPresentLayer::loginDidSucceed() {
    // The login window is still on the stack here: let it go after it has returned.
    if (loginWindow_) loginWindow_.release()->deleteLater();
    start();
}

void CVTPresentLayer::showMainWindowForUser(const QString& /*userName*/) {
    // The window is made and connected once; later calls only show it again.
    if (!listWindow_) {
        listWindow_ = options_.windows->makeListWindow(context_);
        if (listWindow_) {
            connect(listWindow_.get(), &ListWindow::editPostRequested, this, &CVTPresentLayer::editPost);
            connect(listWindow_.get(), &ListWindow::addPostRequested, this, [this] { addPost(); });
            connect(listWindow_.get(), &ListWindow::addUrlRequested, this, [this](const QString& url) {
                PostDraft draft;
                draft.url = url;
                draft.title = QString();
                addPost(draft);
            });
            if (mainMenu_) listWindow_->setMainMenu(mainMenu_);
        }
    }
    if (listWindow_) listWindow_->show();
}

void CVTPresentLayer::reopenProperWindow() {
    options_.activateApplication();
    // The login window takes precedence: while it exists, the list window is not brought back.
    if (loginWindow_) loginWindow_->showAndCenter();
    else if (listWindow_) listWindow_->showAndCenter();
}

void CVTPresentLayer::toggleDockIcon() {
    if (CVTDefaults::suite()->boolForKey(KCVTDefaultsHideDockIcon))
        QTimer::singleShot(options_.dockReopenDelayMs, this, [this] { reopenProperWindow(); });
    if (statusItemManager_) statusItemManager_->updateStatusItemMenu();
}

void CVTPresentLayer::showPreference() {
    // The window and its connections are made once and reused. If the factory gives nothing, the
    // next call tries again.
    if (!preferencesWindow_) {
        preferencesWindow_ = options_.windows->makePreferencesWindow();
        if (!preferencesWindow_) return;
        connect(preferencesWindow_.get(), &PreferencesWindow::showUrlToggled, this, [this] {
            if (listWindow_) listWindow_->refreshCurrentRows();
        });
        // After the pane's own handler has returned: the logout ends in a quit.
        connect(preferencesWindow_.get(), &PreferencesWindow::logoutRequested, this, &CVTPresentLayer::logout,
                Qt::QueuedConnection);
    }
    preferencesWindow_->show();
}

void CVTPresentLayer::toggleTagView() {
    if (listWindow_) listWindow_->toggleTagView();
}

void CVTPresentLayer::reloadData() {
    if (listWindow_) listWindow_->reloadData();
}

void CVTPresentLayer::applicationDidResignActive() {
    if (listWindow_) listWindow_->dismissShortcutHint();
}

void CVTPresentLayer::closeEditor() {
    if (!editor_) return;
    std::unique_ptr<PostEditorWindow> old = std::move(editor_);
    // The handlers are emptied before the close, so that closing the old editor cannot run its
    // cancel road and hide the program while a new editor is on its way.
    old->setCancelHandler({});
    old->setFinishHandler({});
    old->close();
    // The road that drops it may have started in the old editor's own handler.
    old.release()->deleteLater();
}

void CVTPresentLayer::addPost(std::optional<PostDraft> given) {
    closeEditor();
    // Each call takes a new number. If road 1 is still waiting for the browser when road 2 begins,
    // its answer finds road_ at 2 and opens nothing. A given draft also takes a number, so it too
    // outdates a pending answer.
    const int road = ++road_;
    // Read before anything is brought forward. It travels with the editor and decides at the end
    // whether the program is hidden again.
    const bool wasActive = options_.isApplicationActive();
    if (given) {
        // A bookmark the user chose (the banner, the URL scheme) is never replaced by the browser's.
        openAddOrEdit(*given, wasActive);
        return;
    }
    QPointer<CVTPresentLayer> self(this);
    WZBrowserCapture::getUrlAndTitleFromBrowser(options_.browserCapture,
                                                [self, road, wasActive](std::optional<BrowserRecord> page) {
                                                    if (!self || road != self->road_) return;
                                                    PostDraft draft;
                                                    WZBrowserCapture::applyPage(draft, false, page);
                                                    self->openAddOrEdit(draft, wasActive);
                                                });
}

// A URL that is already stored opens the stored bookmark for editing instead of adding a second
// one; the draft's own title is then not used.
void CVTPresentLayer::openAddOrEdit(const PostDraft& draft, bool wasActive) {
    if (draft.url) {
        if (const std::shared_ptr<Post> stored = Post::findByUrl(context_.objectStore(), *draft.url)) {
            openEditor(PostDraft::fromPost(*stored), CVTUpdateType::Edit, wasActive);
            return;
        }
    }
    openEditor(draft, CVTUpdateType::Add, wasActive);
}

void CVTPresentLayer::editPost(const std::shared_ptr<Post>& post) {
    // The list may hand over nothing, or a bookmark deleted meanwhile; the editor already open is
    // then left alone.
    if (!post || post->isDeleted()) return;
    closeEditor();
    // A browser answer still under way must not replace the editor opened here.
    ++road_;
    openEditor(PostDraft::fromPost(*post), CVTUpdateType::Edit, options_.isApplicationActive());
}

void CVTPresentLayer::addPostWithUrl(const QString& url, const std::optional<QString>& title) {
    // Before the sign-in state is known a single event is held, and a newer one replaces it. Once
    // signed out, events are dropped.
    if (state_ == State::Unknown) {
        pendingUrlEvent_.emplace(url, title);
        return;
    }
    if (state_ != State::SignedIn) return;
    PostDraft draft;
    draft.url = url;
    draft.title = title;
    addPost(draft);
}

void CVTPresentLayer::openEditor(const PostDraft& draft, CVTUpdateType type, bool wasActive) {
    // Read before the activation, which could change which window is the main one. A list window
    // that was not in use is closed so that only the editor comes up.
    const bool listWasMain = listWindow_ && listWindow_->isMainWindow();
    options_.activateApplication();
    if (listWindow_ && !listWasMain) listWindow_->close();
    editor_ = options_.windows->makeEditor(context_, draft, type);
    if (!editor_) return;
    editor_->setCancelHandler([this, wasActive] { editorDone(wasActive); });
    // Both handlers keep the earlier activity state, so a save and a cancel alike can give the
    // screen back to the program the user came from.
    editor_->setFinishHandler([this, wasActive](const PostDraft& edited) { saveFromEditor(edited, wasActive); });
    editor_->showAndCenter();
}

void CVTPresentLayer::saveFromEditor(const PostDraft& edited, bool wasActive) {
    // Done at once and not after the service's answer, so the user is back in the other program
    // without waiting.
    if (!wasActive) options_.hideApplication();
    // The editor is kept, hidden, until the service has answered: the store changes only once
    // the service has taken the bookmark, and a Save it did not take brings the editor back with
    // what was typed. An editor dropped meanwhile by a newer road leaves the user a notification.
    QPointer<PostEditorWindow> editor(editor_.get());
    PostSaver::Callbacks callbacks;
    callbacks.accepted = [this, editor] {
        // The answer may come after another editor has taken the place of this one, and that one
        // must stay open.
        if (editor && editor == editor_.get()) dropEditor();
    };
    callbacks.refused = [this, editor](int code) {
        // The null check is needed as well as the comparison: with the old editor deleted and no
        // new one open, both pointers are null and would compare equal.
        if (!editor || editor != editor_.get()) {
            context_.deliverUserNotification(PostSaver::notSavedText(code));
            return;
        }
        options_.activateApplication();
        editor->showFailure(PostSaver::notSavedText(code));
    };
    postSaver_.save(edited, std::move(callbacks));
}

void CVTPresentLayer::editorDone(bool wasActive) {
    // Hiding applies only if the program was in the background when the editor was asked for.
    if (!wasActive) options_.hideApplication();
    dropEditor();
}

void CVTPresentLayer::dropEditor() {
    // Called from the editor itself: it goes once it has returned.
    if (!editor_) return;
    editor_->close();
    editor_.release()->deleteLater();
}

void CVTPresentLayer::logout() {
    // A repeated request, or one without a signed-in user, does nothing.
    if (state_ != State::SignedIn || loggingOut_) return;
    loggingOut_ = true;
    // Changed before any work starts, so that URL events arriving during the logout are dropped by
    // addPostWithUrl().
    state_ = State::SignedOut;
    if (statusItemManager_) statusItemManager_->setMode(CVTStatusItemModeLoggedOut);
    // Nothing of the account may run on into the emptied store: no poll, fill or hot key, no
    // answer of a request under way, no editor to save from.
    closeEditor();
    ++road_;  // a browser answer still on its way opens no editor
    if (bizLayer_) {
        bizLayer_->stopForLogout();
    } else {
        // Without a business layer to stop, the requests are cancelled on the two clients
        // directly.
        context_.apiClient().cancelAllRequests();
        context_.githubClient().cancelAllRequests();
    }
    ObjectStore& store = context_.objectStore();
    // Deleting the accounts takes their bookmarks, tags and repositories with them.
    store.deleteAllRecords(kUserEntity);
    QPointer<CVTPresentLayer> self(this);
    store.saveAsync([self](bool saved) {
        if (!self) return;
        // The name is the key of the keychain entry, so it has to be read here, before
        // finishLogout() clears the settings.
        const QString userName = CVTDefaults::suite()->stringForKey(CVTDefaultsUsername).value_or(QString());
        if (userName.isEmpty()) {
            // With no name there is no entry to look for, and the erasing counts as done.
            self->finishLogout(saved, true);
            return;
        }
        KeychainStore::erasePassword(self->options_.keychainService, userName, [self, saved](bool erased) {
            if (self) self->finishLogout(saved, erased);
        });
    });
}

// A failed save or erase does not stop the logout. Each failure adds its own line to one alert,
// and the relaunch follows when the alert is closed; with no failure it follows at once.
void CVTPresentLayer::finishLogout(bool saved, bool erased) {
    // Without the user name the next start is signed out, whatever was left behind.
    clearAllUserDefaultsData();
    QStringList failures;
    if (!saved) failures.append(StringTable::text("Alert_Logout_Store_Not_Saved"));
    if (!erased) failures.append(StringTable::text("Alert_Logout_Keychain_Not_Erased"));
    if (failures.isEmpty()) {
        relaunchAfterLogout();
        return;
    }
    QPointer<CVTPresentLayer> self(this);
    options_.alert(failures.join(u'\n'), [self] {
        if (self) self->relaunchAfterLogout();
    });
}

void CVTPresentLayer::relaunchAfterLogout() {
    // The new copy is arranged before this one quits. It starts after a delay and then waits for
    // the single-instance lock, as this process may still hold it.
    options_.relaunch(options_.programPath, Relauncher::kDefaultDelaySeconds);
    emit logoutFinished();
    options_.quit();
}

void CVTPresentLayer::clearAllUserDefaultsData() {
    const auto suite = CVTDefaults::suite();
    for (const QString& key : suite->allKeys())
        if (key != KCVTDefaultsAppVersion) suite->removeObject(key);
    suite->synchronize();
    UserDefaults& standard = UserDefaults::standard();
    // The two shortcuts are kept in the standard defaults, outside the suite, and the loop above
    // does not reach them.
    standard.removeObject(KCVTDefaultsOpenWindowShortcut);
    standard.removeObject(KCVTDefaultsAddPostShortcut);
    // Both stores are synchronized before the relaunch, as the next copy reads its settings from
    // them.
    standard.synchronize();
}

}  // namespace corvat
