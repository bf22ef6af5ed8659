#pragma once

#include <QString>

namespace corvat {

class CVTFilterViewController;

// What the filter bar tells the list window. Every method is optional: the default does nothing.
class CVTFilterViewControllerDelegate {
public:
    virtual ~CVTFilterViewControllerDelegate() = default;

    // The bar is about to change height by change points (+25 per row gained, -25 per row lost);
    // its top edge stays put.
    virtual void filterViewControllerDidChangeHeight(CVTFilterViewController* /*bar*/, double /*change*/) {}
    // A pill whose title the bar shows was clicked.
    virtual void filterViewControllerDidClickFilter(CVTFilterViewController* /*bar*/, const QString& /*title*/) {}
    // The close button was clicked, or the last pill was removed.
    virtual void filterViewControllerDidCloseFilter(CVTFilterViewController* /*bar*/) {}
};

}  // namespace corvat
