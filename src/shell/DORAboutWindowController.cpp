/*
 * Builds a fixed-width window of two labels above a small HTML page and fills it once, at
 * construction, from the Info passed in. The page comes from the program's resources as a
 * template: its link placeholders are replaced by the main menu's addresses before it is
 * displayed. The open methods send the same addresses through the page view, so they take the same
 * way out as its openLink.
 */
#include "shell/DORAboutWindowController.h"

#include "shell/MainMenu.h"

#include "store/CVTDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

namespace corvat {

DORAboutWindowController::Info DORAboutWindowController::programInfo() {
    // The values follow the order of Info's fields; all three are strings, so a swap would compile
    // unnoticed.
    return {QCoreApplication::applicationName(), QCoreApplication::applicationVersion(), CVTDefaults::appVersion()};
}

QString DORAboutWindowController::versionText(const Info& info) {
    // One substitution for both: a "%2" inside the first value stays as it is.
    return QStringLiteral("Version %1 (Build %2)").arg(info.shortVersion, info.build);
}

DORAboutWindowController::DORAboutWindowController(Info info, LocalPageBrowser::Opener opener)
    : QWidget(nullptr, Qt::Window) {
    appNameLabel_ = new QLabel(this);
    versionLabel_ = new QLabel(this);
    pageView_ = new LocalPageBrowser(std::move(opener), this);
    for (QLabel* label : {appNameLabel_, versionLabel_}) {
        // With the default format a label guesses whether its text is rich text, so a name holding
        // tags would be rendered instead of shown as it stands.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
    }
    QFont nameFont = appNameLabel_->font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    appNameLabel_->setFont(nameFont);
    pageView_->setFrameShape(QFrame::NoFrame);
    pageView_->setFixedHeight(90);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(appNameLabel_);
    layout->addWidget(versionLabel_);
    layout->addSpacing(12);
    layout->addWidget(pageView_);
    setFixedWidth(320);
    // Comes after the widgets are made, since it writes into both labels and the page view.
    windowDidLoad(info);
}

DORAboutWindowController::~DORAboutWindowController() = default;

void DORAboutWindowController::windowDidLoad(const Info& info) {
    // The colours are changed on a copy and take effect through setPalette, which child widgets
    // inherit. Window is the background behind the labels, Base the one text views paint.
    QPalette white = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) white.setColor(role, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setWindowTitle(info.name);
    appNameLabel_->setText(info.name);
    versionLabel_->setText(versionText(info));

    // The shipped page names its links by placeholders; the addresses are the program's settings.
    QFile page(QStringLiteral(":/pages/DORAboutWindowController.html"));
    // If the page cannot be opened the text is empty, the replacements find nothing, and the
    // window still shows name and version.
    QString html = page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
    const std::pair<const char*, const QUrl*> links[] = {{"@WEBSITE@", &MainMenu::kWebsite},
                                                         {"@FACEBOOK@", &MainMenu::kFacebook},
                                                         {"@TWITTER@", &MainMenu::kTwitter},
                                                         {"@WEIBO@", &MainMenu::kWeibo}};
    for (const auto& [placeholder, address] : links)
        html.replace(QLatin1String(placeholder), address->toString(QUrl::FullyEncoded).toHtmlEscaped());
    // The page is set as text and so brings no address along; the base URL gives relative names in
    // it something to resolve against.
    pageView_->document()->setBaseUrl(kPage);
    pageView_->setHtml(html);
}

// show() changes nothing on a window that is already visible, so raising and activating bring a
// covered one to the front.
void DORAboutWindowController::showWindow() {
    show();
    raise();
    activateWindow();
}

void DORAboutWindowController::openFacebook() { pageView_->openLink(MainMenu::kFacebook); }
void DORAboutWindowController::openWeibo() { pageView_->openLink(MainMenu::kWeibo); }
void DORAboutWindowController::openTwitter() { pageView_->openLink(MainMenu::kTwitter); }
void DORAboutWindowController::openAcknowledgements() { pageView_->openLink(MainMenu::kWebsite); }

}  // namespace corvat
