#pragma once

namespace corvat {

class CVTAddPostFloatViewController;

// What the add-URL banner tells the list window.
class CVTAddPostFloatViewControllerDelegate {
public:
    virtual ~CVTAddPostFloatViewControllerDelegate() = default;

    // The banner has started sliding away (once per banner); it is still on screen until the
    // slide ends.
    virtual void addPostFloatViewDidDisappear(CVTAddPostFloatViewController* /*banner*/) {}
};

}  // namespace corvat
