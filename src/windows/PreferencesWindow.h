#pragma once

#include <QObject>

namespace corvat {

// The preferences window as the presentation layer sees it: made once and kept. What a pane asks
// of the rest of the program it asks by signal; the presentation layer connects them.
class PreferencesWindow : public QObject {
    Q_OBJECT
public:
    explicit PreferencesWindow(QObject* parent = nullptr) : QObject(parent) {}
    ~PreferencesWindow() override = default;

    // Shows the window in front.
    virtual void show() = 0;

signals:
    // The show-URL setting was switched: the list's rows take their heights anew.
    void showUrlToggled();
    // The user confirmed the log-out question: the program signs out without asking again.
    void logoutRequested();
};

}  // namespace corvat
