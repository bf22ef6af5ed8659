#pragma once

#include "shell/LocalPageBrowser.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace corvat {

// The about window: the program's name and version on white, over a page shipped with the
// program whose links open the maker's web pages (those of the main menu) in the user's browser.
class DORAboutWindowController : public QWidget {
    Q_OBJECT
public:
    static inline const QUrl kPage{QStringLiteral("qrc:/pages/DORAboutWindowController.html")};

    // What the window says of the program (default: the application's name, its version, and the
    // version stamp as the build).
    struct Info {
        QString name;
        QString shortVersion;
        QString build;
    };
    static Info programInfo();
    // "Version <shortVersion> (Build <build>)", each value as it stands.
    static QString versionText(const Info& info);

    explicit DORAboutWindowController(Info info = programInfo(), LocalPageBrowser::Opener opener = {});
    ~DORAboutWindowController() override;

    // Shows the window in front.
    void showWindow();

    void openFacebook();
    void openWeibo();
    void openTwitter();
    void openAcknowledgements();

    QLabel* appNameLabel() const { return appNameLabel_; }
    QLabel* versionLabel() const { return versionLabel_; }
    LocalPageBrowser* pageView() const { return pageView_; }

private:
    void windowDidLoad(const Info& info);

    QLabel* appNameLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    LocalPageBrowser* pageView_ = nullptr;
};

}  // namespace corvat
