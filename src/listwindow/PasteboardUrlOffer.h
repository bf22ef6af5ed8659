#pragma once

#include "listwindow/CVTAddPostFloatViewController.h"
#include "listwindow/CVTAddPostFloatViewControllerDelegate.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QWidget;

namespace corvat {

class ObjectStore;

// The list window's offer of a URL found on the clipboard: a URL is shown in the add-URL banner
// when it was not offered before in this run, no stored bookmark has it and no banner is up. A
// URL that arrives while a banner is up counts as offered and is never shown; a URL that a stored
// bookmark has is not recorded, so it is offered once that bookmark is gone. URLs are compared
// exactly. The list window owns one; main thread only.
class PasteboardUrlOffer final : public QObject, private CVTAddPostFloatViewControllerDelegate {
    Q_OBJECT
public:
    // host: the view the banner is put over (the list window's content, right under its bar).
    PasteboardUrlOffer(const ObjectStore& store, QWidget* host, QObject* parent = nullptr,
                       int dismissAfterMs = CVTAddPostFloatViewController::kDismissAfterMs);

    void addPastboardUrl(const QString& url);
    // The banner that is up, or none; a banner that has started sliding away is no longer up.
    CVTAddPostFloatViewController* floatVC() const { return floatVC_; }
    // Every URL offered in this run and every one that arrived while a banner was up.
    const QStringList& ignoredUrls() const { return ignoredUrls_; }
    // Takes the banner that is up away (the tag-panel toggle).
    void dismissFloatingView();

signals:
    // The banner's Add: the list window opens the editor for the URL (on the stored bookmark
    // when one has it by then, else on a new draft).
    void addUrlRequested(const QString& url);

private:
    void addPostFloatViewDidDisappear(CVTAddPostFloatViewController* banner) override;

    const ObjectStore& store_;
    QPointer<QWidget> host_;
    int dismissAfterMs_;
    QStringList ignoredUrls_;
    QSet<QString> ignored_;
    QPointer<CVTAddPostFloatViewController> floatVC_;
};

}  // namespace corvat
