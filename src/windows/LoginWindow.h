#pragma once

namespace corvat {

// The sign-in window as the presentation layer sees it.
class LoginWindow {
public:
    virtual ~LoginWindow() = default;
    virtual void show() = 0;
    // Makes the window key, brings it to the front and centres it.
    virtual void showAndCenter() = 0;
    virtual void close() = 0;
};

}  // namespace corvat
