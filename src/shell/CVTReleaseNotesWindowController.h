#pragma once

#include "shell/LocalPageBrowser.h"

#include <QUrl>
#include <QWidget>

namespace corvat {

// A window on the release notes, a page shipped with the program; its web links open in the
// user's browser.
class CVTReleaseNotesWindowController : public QWidget {
    Q_OBJECT
public:
    static inline const QUrl kReleaseNotesPage{QStringLiteral("qrc:/pages/CVTReleaseNotesWindowController.html")};

    explicit CVTReleaseNotesWindowController(LocalPageBrowser::Opener opener = {});
    ~CVTReleaseNotesWindowController() override;

    void showWindow();
    LocalPageBrowser* webView() const { return webView_; }

private:
    void windowDidLoad();

    LocalPageBrowser* webView_ = nullptr;
};

}  // namespace corvat
