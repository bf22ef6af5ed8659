#pragma once

#include "platform/BrowserScriptRunner.h"

#include <functional>
#include <optional>

namespace corvat {

struct PostDraft;

// The page in front in the user's browser, for the add window.
class WZBrowserCapture final {
public:
    using Answer = std::function<void(std::optional<BrowserRecord> page)>;

    // Runs the browser script; the answer comes later, on the main thread, and is nothing when the
    // script reports no page.
    static void getUrlAndTitleFromBrowser(Answer answer);
    static void getUrlAndTitleFromBrowser(const BrowserScriptRunner::Options& options, Answer answer);

    // The add window's start values: when no post was given and the script reported a page, the
    // page's URL and title replace the draft's; otherwise the draft stays as it is.
    static void applyPage(PostDraft& draft, bool postGiven, const std::optional<BrowserRecord>& page);
};

}  // namespace corvat
