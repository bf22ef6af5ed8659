#include "shell/WZBrowserCapture.h"

#include "store/PostDraft.h"

namespace corvat {

void WZBrowserCapture::getUrlAndTitleFromBrowser(Answer answer) {
    getUrlAndTitleFromBrowser(BrowserScriptRunner::Options{}, std::move(answer));
}

void WZBrowserCapture::getUrlAndTitleFromBrowser(const BrowserScriptRunner::Options& options, Answer answer) {
    BrowserScriptRunner::run(options, std::move(answer));
}

void WZBrowserCapture::applyPage(PostDraft& draft, bool postGiven, const std::optional<BrowserRecord>& page) {
    if (postGiven || !page) return;
    draft.url = page->aUrl;
    draft.title = page->aTitle;
}

}  // namespace corvat
