#include "store/CVTBizLayer.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"

namespace corvat {

CVTBizLayer::CVTBizLayer(AppContext& context, ShortcutRegistrar* registrar) : context_(context), registrar_(registrar) {}

CVTBizLayer::~CVTBizLayer() = default;

void CVTBizLayer::setupWithToken(const QString& token, CVTSyncManager::Intervals intervals) {
    resetShortcutRegistration();
    context_.apiClient().setToken(token);
    syncManager_.reset();
    syncManager_ = std::make_unique<CVTSyncManager>(context_, intervals);
}

void CVTBizLayer::updateLastUpdateTime(const std::optional<QString>& time) {
    if (syncManager_) syncManager_->setLastUpdateTime(time);
}

void CVTBizLayer::resetShortcutRegistration() {
    if (!registrar_) return;
    // The context is looked up at the press: the presentation layer may have changed it since.
    registrar_->registerShortcut(KCVTDefaultsOpenWindowShortcut, [] {
        if (AppContext* context = AppContext::current()) context->reopenProperWindow();
    });
    registrar_->registerShortcut(KCVTDefaultsAddPostShortcut, [] {
        if (AppContext* context = AppContext::current()) context->addPost();
    });
}

}  // namespace corvat
