#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace corvat {

// A way to hand a text or a URL to another program of the desktop. The registry lists the ones
// this desktop offers; an empty registry means there is nothing to share with.
class SharingService {
public:
    virtual ~SharingService() = default;
    virtual QString title() const = 0;
    virtual QIcon image() const = 0;
    // Whether the service takes these items (texts and URLs).
    virtual bool canPerform(const QVariantList& items) const = 0;
    virtual void perform(const QVariantList& items) = 0;

    // The services for the items, in the registry's order.
    static std::vector<std::shared_ptr<SharingService>> sharingServicesForItems(const QVariantList& items);
    // Replaces the registry (the default holds the e-mail service).
    static void setRegistry(std::vector<std::shared_ptr<SharingService>> services);
    static std::vector<std::shared_ptr<SharingService>> defaultRegistry();
};

// A new message of the desktop's mail program, with the items as its body.
class EmailSharingService final : public SharingService {
public:
    using Opener = std::function<bool(const QUrl&)>;
    explicit EmailSharingService(Opener opener = {});

    QString title() const override;
    QIcon image() const override;
    bool canPerform(const QVariantList& items) const override;
    void perform(const QVariantList& items) override;

    // The mailto: address for the items: no recipient, the items one a line as the body.
    static QUrl mailtoUrl(const QVariantList& items);

private:
    Opener opener_;
};

}  // namespace corvat
