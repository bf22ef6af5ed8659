/*
 * Ties a signed-in session together: setup hands over the token and starts a sync manager, logout
 * takes both away, and hot key presses leave as signals. The sync manager exists only between
 * setup and logout, so updateLastUpdateTime does nothing outside that span.
 */
#include "store/CVTBizLayer.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/WZGithubAPIClient.h"

#include <QPointer>

namespace corvat {

CVTBizLayer::CVTBizLayer(AppContext& context, ShortcutRegistrar* registrar)
    : context_(context), registrar_(registrar) {}

CVTBizLayer::~CVTBizLayer() = default;

void CVTBizLayer::setupWithToken(const QString& token, CVTSyncManager::Intervals intervals) {
    resetShortcutRegistration();
    // The token goes in before the manager is built, because the manager's constructor already
    // sends an update check through this client.
    context_.apiClient().setToken(token);
    syncManager_.reset();
    syncManager_ = std::make_unique<CVTSyncManager>(context_, intervals);
}

void CVTBizLayer::updateLastUpdateTime(const std::optional<QString>& time) {
    if (syncManager_) syncManager_->setLastUpdateTime(time);
}

void CVTBizLayer::stopForLogout() {
    // The manager goes before the requests are cancelled: its callbacks hold a QPointer, so a late
    // answer can no longer re-arm the poll.
    syncManager_.reset();
    if (registrar_) {
        registrar_->unregisterShortcut(KCVTDefaultsOpenWindowShortcut);
        registrar_->unregisterShortcut(KCVTDefaultsAddPostShortcut);
    }
    context_.apiClient().cancelAllRequests();
    context_.githubClient().cancelAllRequests();
    context_.apiClient().setToken(QString());
}

void CVTBizLayer::resetShortcutRegistration() {
    if (!registrar_) return;
    // The registrar may outlive this layer: a press after it has gone does nothing.
    QPointer<CVTBizLayer> self(this);
    registrar_->registerShortcut(KCVTDefaultsOpenWindowShortcut, [self] {
        if (self) emit self->reopenProperWindowRequested();
    });
    registrar_->registerShortcut(KCVTDefaultsAddPostShortcut, [self] {
        if (self) emit self->addPostRequested();
    });
}

}  // namespace corvat
