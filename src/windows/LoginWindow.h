#pragma once

#include <QObject>

namespace corvat {

// The sign-in window as the presentation layer sees it. A QObject, so that it can be let go of
// later (deleteLater) from within its own callbacks.
class LoginWindow : public QObject {
    Q_OBJECT
public:
    explicit LoginWindow(QObject* parent = nullptr) : QObject(parent) {}
    ~LoginWindow() override = default;
    virtual void show() = 0;
    // Makes the window key, brings it to the front and centres it.
    virtual void showAndCenter() = 0;
    virtual void close() = 0;
};

}  // namespace corvat
