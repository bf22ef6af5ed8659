#include "platform/SharingService.h"

#include "platform/StringTable.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrlQuery>

namespace corvat {

namespace {

std::vector<std::shared_ptr<SharingService>>& registry() {
    static std::vector<std::shared_ptr<SharingService>> services = SharingService::defaultRegistry();
    return services;
}

QString itemText(const QVariant& item) {
    if (item.typeId() == QMetaType::QUrl) return item.toUrl().toString();
    return item.toString();
}

}  // namespace

std::vector<std::shared_ptr<SharingService>> SharingService::sharingServicesForItems(const QVariantList& items) {
    std::vector<std::shared_ptr<SharingService>> found;
    for (const auto& service : registry()) {
        if (service->canPerform(items)) found.push_back(service);
    }
    return found;
}

void SharingService::setRegistry(std::vector<std::shared_ptr<SharingService>> services) {
    registry() = std::move(services);
}

std::vector<std::shared_ptr<SharingService>> SharingService::defaultRegistry() {
    return {std::make_shared<EmailSharingService>()};
}

EmailSharingService::EmailSharingService(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString EmailSharingService::title() const { return StringTable::text("Share_Email"); }

QIcon EmailSharingService::image() const { return QIcon::fromTheme(QStringLiteral("mail-message-new")); }

bool EmailSharingService::canPerform(const QVariantList& items) const {
    for (const QVariant& item : items) {
        if (!itemText(item).isEmpty()) return true;
    }
    return false;
}

void EmailSharingService::perform(const QVariantList& items) {
    if (canPerform(items)) opener_(mailtoUrl(items));
}

QUrl EmailSharingService::mailtoUrl(const QVariantList& items) {
    QStringList lines;
    for (const QVariant& item : items) lines.append(itemText(item));
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    // Fully encoded, so a "&" or "#" of the text stays in the body.
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(lines.join(u'\n'))));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

}  // namespace corvat
