/*
 * Shows a page from the program's qrc resources and hands clicked web links to the opener; a load
 * under another scheme yields nothing.
 */
#include "shell/LocalPageBrowser.h"

#include <QDesktopServices>

namespace corvat {

LocalPageBrowser::LocalPageBrowser(Opener opener, QWidget* parent) : QTextBrowser(parent), opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // With both settings off, a click does no more than emit anchorClicked, which leads to
    // openLink().
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

bool LocalPageBrowser::isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool LocalPageBrowser::openLink(const QUrl& url) {
    if (!isWebAddress(url)) return false;
    opener_(url);
    return true;
}

QVariant LocalPageBrowser::loadResource(int type, const QUrl& name) {
    // Only what the program ships: its resources (a relative name is taken from the page's).
    const QUrl resolved = name.isRelative() ? source().resolved(name) : name;
    if (resolved.scheme() != QLatin1String("qrc")) return {};
    return QTextBrowser::loadResource(type, name);
}

}  // namespace corvat
