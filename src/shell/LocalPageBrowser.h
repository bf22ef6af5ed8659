#pragma once

#include <QTextBrowser>
#include <QUrl>

#include <functional>

namespace corvat {

// A text browser on a page shipped inside the program. It loads nothing from outside the program's
// resources and follows no link itself: a clicked http or https link opens in the user's browser,
// any other link is ignored.
class LocalPageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using Opener = std::function<void(const QUrl& url)>;
    // opener: opens a web address (default: the desktop's browser).
    explicit LocalPageBrowser(Opener opener = {}, QWidget* parent = nullptr);

    // Opens the link when it is a web address; false when it was ignored.
    bool openLink(const QUrl& url);
    static bool isWebAddress(const QUrl& url);

    // The page's own resources only; anything else loads as nothing.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    Opener opener_;
};

}  // namespace corvat
