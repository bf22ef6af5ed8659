/*
 * Hosts a page compiled into the program's resources in a top-level window; title and page are
 * loaded once, at the end of the constructor, so showWindow can be called again and again to bring
 * the same window forward.
 */
#include "shell/CVTReleaseNotesWindowController.h"

#include "platform/StringTable.h"

#include <QVBoxLayout>

namespace corvat {

CVTReleaseNotesWindowController::CVTReleaseNotesWindowController(LocalPageBrowser::Opener opener)
    : QWidget(nullptr, Qt::Window) {
    webView_ = new LocalPageBrowser(std::move(opener), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    resize(520, 420);
    // Comes last, since it sets the source on the browser made above.
    windowDidLoad();
}

CVTReleaseNotesWindowController::~CVTReleaseNotesWindowController() = default;

void CVTReleaseNotesWindowController::windowDidLoad() {
    setWindowTitle(StringTable::text("Release_Notes_Title"));
    webView_->setSource(kReleaseNotesPage);
}

void CVTReleaseNotesWindowController::showWindow() {
    show();
    raise();
    activateWindow();
}

}  // namespace corvat
