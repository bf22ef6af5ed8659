/*
 * Builds a window whose toolbar buttons switch between the views of its panes. The constructor
 * adds one button and one stacked view per pane in the same order, so a single index addresses
 * panes_, the button group and the stack alike. Clicks and selectPane both end in showPane, which
 * keeps button, view and window size in step.
 */
#include "controls/PreferencesPanesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvat {

std::unique_ptr<PreferencesPanesWindow> PreferencesPanesWindow::createWithPanes(
    const std::vector<PreferencesPane*>& panes, const QString& title) {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PreferencesPanesWindow>(new PreferencesPanesWindow(panes, title));
}

PreferencesPanesWindow::PreferencesPanesWindow(const std::vector<PreferencesPane*>& panes, const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), panes_(panes) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the pane it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    toolbar_ = new QToolBar(this);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(32, 32));
    buttons_ = new QActionGroup(this);
    buttons_->setExclusive(true);
    stack_ = new QStackedWidget(this);
    layout->addWidget(toolbar_);
    layout->addWidget(stack_);

    for (int index = 0; index < int(panes_.size()); ++index) {
        PreferencesPane* pane = panes_[std::size_t(index)];
        QAction* button = toolbar_->addAction(pane->paneImage(), pane->paneLabel());
        button->setCheckable(true);
        button->setObjectName(pane->paneIdentifier());
        buttons_->addAction(button);
        // Qt emits triggered for a user's click but not for setChecked, so showPane can check the
        // button without calling itself again.
        connect(button, &QAction::triggered, this, [this, index] { showPane(index); });
        // The stack becomes the view's parent and will delete it. The panes themselves are held as
        // plain pointers and are still read by later lookups.
        stack_->addWidget(pane->paneView());
    }
    if (!panes_.empty()) showPane(0);
}

void PreferencesPanesWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

bool PreferencesPanesWindow::selectPane(const QString& identifier) {
    for (int index = 0; index < int(panes_.size()); ++index) {
        // When several panes share an identifier, the first one wins.
        if (panes_[std::size_t(index)]->paneIdentifier() != identifier) continue;
        showPane(index);
        return true;
    }
    return false;
}

QString PreferencesPanesWindow::selectedPaneIdentifier() const {
    const int index = stack_->currentIndex();
    // An empty stack reports index -1, which must not reach panes_.
    return index < 0 ? QString() : panes_[std::size_t(index)]->paneIdentifier();
}

void PreferencesPanesWindow::showPane(int index) {
    // The group is exclusive, so this also releases the previous button.
    buttons_->actions().at(index)->setChecked(true);
    // Only the shown pane counts for the window's size.
    for (int other = 0; other < stack_->count(); ++other) {
        // A stack normally asks for room for its largest page; Ignored takes the hidden pages out
        // of that reckoning.
        const QSizePolicy::Policy policy = other == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        stack_->widget(other)->setSizePolicy(policy, policy);
    }
    stack_->setCurrentIndex(index);
    stack_->updateGeometry();
}

}  // namespace corvat
