/*
 * Takes the program from its arguments to a running presentation layer, and afterwards routes
 * outside events into that layer. The launch migrates old data, settles which copy is the running
 * one, opens the store, builds the layers and then starts them, at once or after a delay when the
 * dock icon is hidden. A later copy hands its request to the first and exits. Messages, URL events
 * and activation changes can come before the layers exist, so their handlers check for them. The
 * accessors of the store and clients make no such check and need a successful setup.
 */
#include "shell/AppDelegate.h"

#include "shell/CVTNotification.h"
#include "shell/CVTUtil.h"
#include "shell/DockIconMode.h"
#include "shell/MainMenu.h"

#include "store/CVTAPIClient.h"
#include "store/CVTBizLayer.h"
#include "store/CVTDefaults.h"
#include "store/CVTMigrationManager.h"
#include "store/Entities.h"
#include "store/StoreLocation.h"
#include "store/WZGithubAPIClient.h"

#include "platform/ObjectStore.h"
#include "platform/ReportingLibrary.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace corvat {

namespace {

Q_LOGGING_CATEGORY(lcApp, "corvat.app")

const QByteArray kUrlMessagePrefix = QByteArrayLiteral("url ");
const QByteArray kReopenMessage = QByteArrayLiteral("reopen");
// The argument a relaunch after logout starts the program with.
const QString kRelaunchArgument = QStringLiteral("0");

// Menus do not count as windows, and neither does a minimized window: a reopen request should
// still bring the proper window back when nothing else is showing.
bool anyWindowVisible() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized() && !qobject_cast<const QMenu*>(window)) return true;
    return false;
}

}  // namespace

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {
    if (!options_.storeAlert)
        options_.storeAlert = [](const QString& text) {
            QMessageBox::critical(nullptr, QStringLiteral("Corvat"), text);
        };
}

AppDelegate::~AppDelegate() {
    // The notification object is shared and outlives this one. A store is held only once setup has
    // got as far as installing the fallback, so an instance that never did leaves the fallback
    // alone.
    if (store_) UserNotifications::instance().setFallback({});
}

void AppDelegate::step(const QString& name) {
    if (options_.launchStep) options_.launchStep(name);
}

std::optional<int> AppDelegate::launch(const QStringList& arguments) {
    // Reports stay on this computer: a crash leaves a file, the usage report sends nothing.
    ReportingLibrary::startUsageReport();
    ReportingLibrary::installIssueReporter(ReportingLibrary::defaultReportFolder());

    step(kStepMigrate);
    CVTMigrationManager::migrate();

    step(kStepSingleInstance);
    // A copy that has forwarded its request is done and exits with 0; a store that cannot be
    // opened ends the launch with 1.
    if (!deduplicateRunningInstances(arguments)) return 0;

    if (!setup()) return 1;
    initLayer();

    // A URL the first copy was started with is its first URL event.
    const QByteArray message = SingleInstance::messageForArguments(arguments);
    // A plain start yields another message, which is ignored here because the windows are about to
    // be shown anyway. The URL is handled before active() runs, so the presentation layer can hold
    // it until it knows whether a user is signed in.
    if (message.startsWith(kUrlMessagePrefix)) handleInstanceMessage(message);

    if (CVTDefaults::suite()->boolForKey(KCVTDefaultsHideDockIcon)) startAsUIElementApp();
    else active();
    return std::nullopt;
}

// Returns true when this copy is to run on. A wait that times out is only logged; the attempt to
// become primary just after it decides.
bool AppDelegate::deduplicateRunningInstances(const QStringList& arguments) {
    singleInstance_ = std::make_unique<SingleInstance>(options_.instanceName);
    // A copy started by the relaunch after logout waits until the old one has let go.
    if (arguments.value(1) == kRelaunchArgument && !singleInstance_->waitForLock(options_.relaunchLockWaitMs))
        qCWarning(lcApp) << "the earlier copy still holds the lock";
    if (singleInstance_->tryBecomePrimary()) {
        // Connected only in the primary copy, since the others send and never receive.
        connect(singleInstance_.get(), &SingleInstance::messageReceived, this, &AppDelegate::handleInstanceMessage);
        return true;
    }
    step(kStepForwarded);
    if (!SingleInstance::sendToPrimary(options_.instanceName, SingleInstance::messageForArguments(arguments),
                                       options_.forwardTimeoutMs))
        qCWarning(lcApp) << "the running copy did not take the request";
    singleInstance_.reset();
    return false;
}

// The store is kept only once it has opened, and before the clients are made, because they are
// built on a reference to it. On failure the user is told and no member is set.
bool AppDelegate::setup() {
    step(kStepSetUpStore);
    const QString path = options_.storePath.isEmpty() ? StoreLocation::storeFilePath() : options_.storePath;
    auto store = std::make_unique<ObjectStore>(corvatModel());
    const ObjectStore::SetupResult result = store->setUpStore(path);
    if (!result.ok()) {
        qCWarning(lcApp) << "cannot open the store:" << result.message;
        options_.storeAlert(StringTable::text("Alert_Store_Cannot_Open"));
        return false;
    }
    store_ = std::move(store);
    api_ = std::make_unique<CVTAPIClient>(
        options_.serviceBase.isEmpty() ? CVTAPIClient::defaultBaseUrl() : options_.serviceBase, *store_);
    github_ = std::make_unique<WZGithubAPIClient>(
        options_.githubBase.isEmpty() ? WZGithubAPIClient::defaultBaseUrl() : options_.githubBase,
        options_.githubWebRoot.isEmpty() ? WZGithubAPIClient::defaultWebRoot() : options_.githubWebRoot, *store_);
    // Shown also while the program is in front; without a notification server, by the tray icon.
    QPointer<AppDelegate> self(this);
    // The function is held by the shared object, so it watches this one through a guarded pointer.
    // Until start() has made the status item manager there is no tray icon to use and the message
    // is dropped.
    UserNotifications::instance().setFallback([self](const QString& title, const QString& text) {
        if (self && self->presentLayer_ && self->presentLayer_->statusItemManager())
            self->presentLayer_->statusItemManager()->showMessage(title, text);
    });
    return true;
}

void AppDelegate::initLayer() {
    step(kStepInitLayer);
    presentLayer_ = std::make_unique<CVTPresentLayer>(*this, nullptr, options_.presentLayer);
    bizLayer_ = std::make_unique<CVTBizLayer>(*this, options_.globalShortcuts);
    // The presentation layer is made first, without a business layer, and gets it here; this call
    // also connects the signals between them.
    presentLayer_->setBizLayer(bizLayer_.get());

    MainMenu::Commands commands;
    commands.about = [this] { about(); };
    commands.preference = [this] { preference(); };
    mainMenu_ = std::make_unique<MainMenu>(std::move(commands));
    presentLayer_->setMainMenu(mainMenu_->menu());

    // Without a GUI application there are no activation changes to follow. States other than
    // active and inactive are ignored.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) applicationWillBecomeActive();
            else if (state == Qt::ApplicationInactive) applicationDidResignActive();
        });
    }
}

void AppDelegate::startAsUIElementApp() {
    step(kStepHideDockIcon);
    DockIconMode::instance().setHidden(true);
    // The delay defaults to 1000 ms. With this object as the timer's context, the call is dropped
    // if the object is gone by then.
    QTimer::singleShot(options_.dockIconDelayMs, this, [this] { active(); });
}

void AppDelegate::active() {
    step(kStepActive);
    presentLayer_->start();
}

void AppDelegate::handleInstanceMessage(const QByteArray& message) {
    if (message.startsWith(kUrlMessagePrefix)) {
        handleURLEvent(QString::fromUtf8(message.mid(kUrlMessagePrefix.size())));
    } else if (message == kReopenMessage) {
        applicationShouldHandleReopen(anyWindowVisible());
    } else {
        qCWarning(lcApp) << "dropped an unknown message of a later launch";
    }
}

void AppDelegate::handleURLEvent(const QString& text) {
    const std::optional<CVTEventURL> event = CVTUtil::parseEventUrl(text);
    if (!event) return;
    if (presentLayer_) {
        presentLayer_->addPostWithUrl(event->url, event->title);
        return;
    }
    // Once, a little later; still no presentation layer then and the event is dropped.
    QTimer::singleShot(options_.urlRetryDelayMs, this, [this, event = *event] {
        if (presentLayer_) presentLayer_->addPostWithUrl(event.url, event.title);
    });
}

// Returns true only when it asked for a window to come back.
bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows || !presentLayer_) return false;
    presentLayer_->reopenProperWindow();
    return true;
}

void AppDelegate::applicationWillBecomeActive() {
    if (!presentLayer_ || !presentLayer_->listWindow()) return;
    // Read at each activation, so a URL copied in another program is offered to the list window on
    // return.
    if (const std::optional<QString> url = CVTUtil::urlFromPasteboard())
        presentLayer_->listWindow()->addPasteboardUrl(*url);
}

void AppDelegate::applicationDidResignActive() {
    if (presentLayer_) presentLayer_->applicationDidResignActive();
}

void AppDelegate::about() {
    // Made on first use and kept for later calls. The factory may give nothing, and then nothing
    // is shown.
    if (!aboutWindow_) aboutWindow_ = options_.presentLayer.windows->makeAboutWindow();
    if (aboutWindow_) aboutWindow_->show();
}

void AppDelegate::preference() {
    if (presentLayer_) presentLayer_->showPreference();
}

ObjectStore& AppDelegate::objectStore() { return *store_; }

CVTAPIClient& AppDelegate::apiClient() { return *api_; }

WZGithubAPIClient& AppDelegate::githubClient() { return *github_; }

void AppDelegate::updateLastUpdateTime(const QString& serviceTime) {
    // Has no effect before initLayer() has made the business layer.
    if (bizLayer_) bizLayer_->updateLastUpdateTime(serviceTime);
}

void AppDelegate::deliverUserNotification(const QString& text) {
    CVTNotification::deliverNotificationWithContent(text);
}

}  // namespace corvat
