#pragma once

#include "shell/CVTPresentLayer.h"

#include "store/AppContext.h"

#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvat {

class AboutWindow;
class CVTAPIClient;
class CVTBizLayer;
class MainMenu;
class ObjectStore;
class ShortcutRegistrar;
class WZGithubAPIClient;

// The program's outermost layer: runs the launch in its fixed order, owns the store, the two web
// clients and the two layers for the life of the process, turns the messages of later launches
// into URL events and reopen requests, and serves the main menu's commands. It is the context
// (store, clients, update time, notifications) handed down to the layers and windows.
class AppDelegate final : public QObject, public AppContext {
    Q_OBJECT
public:
    struct Options {
        QString instanceName = SingleInstance::kDefaultName;
        QString storePath;  // empty: StoreLocation::storeFilePath()
        QUrl serviceBase;   // empty: the build's address
        QUrl githubBase;    // empty: the build's address
        QString githubWebRoot;
        ShortcutRegistrar* globalShortcuts = nullptr;  // the system-wide hot keys; none: no hot keys
        int dockIconDelayMs = 1000;
        int urlRetryDelayMs = 2000;
        int relaunchLockWaitMs = 10000;
        int forwardTimeoutMs = 3000;
        // Told the name of each launch step as it runs.
        std::function<void(const QString& step)> launchStep;
        std::function<void(const QString& text)> storeAlert;  // default: an error box
        CVTPresentLayer::Options presentLayer;                // its window factory is required
    };

    static inline const QString kStepMigrate = QStringLiteral("migrate");
    static inline const QString kStepSingleInstance = QStringLiteral("singleInstance");
    static inline const QString kStepForwarded = QStringLiteral("forwarded");
    static inline const QString kStepSetUpStore = QStringLiteral("setUpStore");
    static inline const QString kStepInitLayer = QStringLiteral("initLayer");
    static inline const QString kStepHideDockIcon = QStringLiteral("hideDockIcon");
    static inline const QString kStepActive = QStringLiteral("active");

    explicit AppDelegate(Options options);
    ~AppDelegate() override;

    // The launch, with the program's arguments (the program first). Nothing when the program runs
    // on; else the code to exit with at once.
    std::optional<int> launch(const QStringList& arguments);

    // A "corvat://add?url=…&title=…" text; a text that does not read as one is dropped.
    void handleURLEvent(const QString& text);
    // A message of a later launch: "url <URL>" or "reopen".
    void handleInstanceMessage(const QByteArray& message);
    // A reopen request: with no window shown, the proper window comes back.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillBecomeActive();
    void applicationDidResignActive();
    void about();
    void preference();

    CVTPresentLayer* presentLayer() const { return presentLayer_.get(); }
    CVTBizLayer* bizLayer() const { return bizLayer_.get(); }
    MainMenu* mainMenu() const { return mainMenu_.get(); }
    SingleInstance* singleInstance() const { return singleInstance_.get(); }

    // AppContext
    ObjectStore& objectStore() override;
    CVTAPIClient& apiClient() override;
    WZGithubAPIClient& githubClient() override;
    void updateLastUpdateTime(const QString& serviceTime) override;
    void deliverUserNotification(const QString& text) override;

private:
    void step(const QString& name);
    bool deduplicateRunningInstances(const QStringList& arguments);
    bool setup();
    void initLayer();
    void startAsUIElementApp();
    void active();

    Options options_;
    std::unique_ptr<SingleInstance> singleInstance_;
    std::unique_ptr<ObjectStore> store_;
    std::unique_ptr<CVTAPIClient> api_;
    std::unique_ptr<WZGithubAPIClient> github_;
    std::unique_ptr<CVTPresentLayer> presentLayer_;
    std::unique_ptr<CVTBizLayer> bizLayer_;
    std::unique_ptr<MainMenu> mainMenu_;
    std::unique_ptr<AboutWindow> aboutWindow_;
};

}  // namespace corvat
