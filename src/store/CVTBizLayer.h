#pragma once

#include "store/CVTSyncManager.h"

#include "platform/ShortcutRegistrar.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvat {

class AppContext;

// The business layer: sets the signed-in account's token up, runs the sync manager and keeps the
// global hot keys registered. A hot key's press is a signal for the presentation layer.
class CVTBizLayer final : public QObject {
    Q_OBJECT
public:
    // Without a registrar there are no hot keys. The context must outlive the layer.
    explicit CVTBizLayer(AppContext& context, ShortcutRegistrar* registrar = nullptr);
    ~CVTBizLayer() override;

    // Registers the hot keys, hands the token to the service client and starts a new sync manager
    // in place of an earlier one.
    void setupWithToken(const QString& token, CVTSyncManager::Intervals intervals = {});
    // Stores the service's time through the sync manager; nothing before setup.
    void updateLastUpdateTime(const std::optional<QString>& time);
    // Registers the window and add-bookmark hot keys anew.
    void resetShortcutRegistration();
    // The account is leaving: the sync manager and its timers stop, the hot keys are released,
    // every request of both web clients under way is cancelled (no answer of theirs reaches the
    // store) and the service client forgets the token.
    void stopForLogout();

    CVTSyncManager* syncManager() const { return syncManager_.get(); }

signals:
    // The window hot key was pressed.
    void reopenProperWindowRequested();
    // The add-bookmark hot key was pressed.
    void addPostRequested();

private:
    AppContext& context_;
    ShortcutRegistrar* registrar_;
    std::unique_ptr<CVTSyncManager> syncManager_;
};

}  // namespace corvat
