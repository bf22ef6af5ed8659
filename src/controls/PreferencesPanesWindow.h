#pragma once

#include "controls/PreferencesPane.h"

#include <QWidget>

#include <memory>
#include <vector>

class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace corvat {

// A preferences window: a toolbar of exclusive pane buttons over a stack of the panes' views,
// kept above the other windows. The first pane shows at first.
class PreferencesPanesWindow : public QWidget {
    Q_OBJECT
public:
    // The window takes the panes' views as its children; the panes stay the caller's objects
    // (a pane that is its own view goes with the window).
    static std::unique_ptr<PreferencesPanesWindow> createWithPanes(const std::vector<PreferencesPane*>& panes,
                                                                   const QString& title);

    // Shows the window in front and makes it key.
    void showWindow();
    // Shows the pane with that identifier; false when there is none.
    bool selectPane(const QString& identifier);
    QString selectedPaneIdentifier() const;
    QToolBar* toolbar() const { return toolbar_; }
    QStackedWidget* stack() const { return stack_; }

private:
    PreferencesPanesWindow(const std::vector<PreferencesPane*>& panes, const QString& title);
    void showPane(int index);

    std::vector<PreferencesPane*> panes_;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* buttons_ = nullptr;
    QStackedWidget* stack_ = nullptr;
};

}  // namespace corvat
