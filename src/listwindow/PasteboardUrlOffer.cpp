/*
 * Decides whether a clipboard URL gets a banner, remembers it either way once it passes the store
 * check, and forwards the banner's Add as a signal.
 */
#include "listwindow/PasteboardUrlOffer.h"

#include "store/Entities.h"

#include <QWidget>

namespace corvat {

PasteboardUrlOffer::PasteboardUrlOffer(const ObjectStore& store, QWidget* host, QObject* parent, int dismissAfterMs)
    : QObject(parent), store_(store), host_(host), dismissAfterMs_(dismissAfterMs) {}

void PasteboardUrlOffer::addPastboardUrl(const QString& url) {
    if (ignored_.contains(url)) return;
    if (Post::findByUrl(store_, url)) return;
    // Recorded before the check for a banner, so a URL arriving while one is up is used up too.
    ignored_.insert(url);
    ignoredUrls_.append(url);
    if (floatVC_) return;
    auto* banner = new CVTAddPostFloatViewController(url, this, dismissAfterMs_);
    banner->setDelegate(this);
    connect(banner, &CVTAddPostFloatViewController::addRequested, this, &PasteboardUrlOffer::addUrlRequested);
    // Set before showIn, so that a disappearance reported during that call would still match and
    // clear it.
    floatVC_ = banner;
    banner->showIn(host_);
}

void PasteboardUrlOffer::dismissFloatingView() {
    if (floatVC_) floatVC_->dismissFloatingView();
}

void PasteboardUrlOffer::addPostFloatViewDidDisappear(CVTAddPostFloatViewController* banner) {
    // Only the banner that is up can take itself down; a report from an older one changes nothing.
    if (banner == floatVC_) floatVC_ = nullptr;
}

}  // namespace corvat
