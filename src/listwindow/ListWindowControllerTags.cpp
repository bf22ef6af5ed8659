// The list window's tag panel beside the list, its filter bar above it and the add-URL banner
// under the window's bar.

#include "listwindow/ListWindowController.h"

#include "controls/FolderStyle.h"
#include "listwindow/FoldQueue.h"
#include "listwindow/ListWindowLayout.h"
#include "listwindow/PasteboardUrlOffer.h"
#include "listwindow/TagListViewController.h"

#include <QListView>

namespace corvat {

namespace {

constexpr int kTagPanelFolds = 2;
constexpr double kTagPanelSeconds = 0.5;
constexpr int kNewBarFolds = 1;
constexpr double kNewBarSeconds = 0.3;
constexpr double kBarCloseSeconds = 0.5;

}  // namespace

void ListWindowController::initTagView() {
    if (!tagListVC_) {
        tagListVC_ = new TagListViewController(store_, this);
        tagListVC_->setDelegate(this);
    }
    // The panel enters the content with its first unfold.
    tagListVC_->view()->setGeometry(
        ListWindowLayout::initialTagPanelFrame(listTableView_->geometry(), contentView_->height()));
}

void ListWindowController::toggleTagView() {
    if (isAnimating_) return;
    isAnimating_ = true;
    if (floatVC()) reloadList();
    if (filterVC_) {
        // The bar folds away at once and the panel unfolds after it; the panel counts as shown
        // once it has unfolded.
        CVTFilterViewController* bar = filterVC_;
        filterVC_ = nullptr;
        rows_->setFilterKeys({});
        offer_->dismissFloatingView();
        reloadList();
        tagViewWanted_ = true;
        hideFilterView(bar, 0.0);
        showTagView();
        return;
    }
    // The panel counts as shown from the start of its unfold, and as hidden from the start of its
    // fold-away.
    const bool show = !isVisibale_;
    isVisibale_ = show;
    tagViewWanted_ = show;
    if (show) {
        showTagView();
    } else {
        hideTagView();
    }
}

void ListWindowController::showTagView() {
    const QPointer<ListWindowController> self(this);
    folds_->enqueue([this, self](const FoldQueue::Done& done) {
        QWidget* panel = tagListVC_->view();
        panel->setGeometry(ListWindowLayout::tagPanelFrame(listTableView_->geometry(), contentView_->height()));
        const bool started = FolderStyle::showOrigamiTransitionWith(listTableView_, panel, kTagPanelFolds,
                                                                    kTagPanelSeconds * timing_.foldScale,
                                                                    OrigamiDirectionFromLeft, [self, done](bool) {
                                                                        if (!self) return;
                                                                        self->tagViewShown();
                                                                        done();
                                                                    });
        if (!started) {
            // Refused: the panel is put where the unfold would have left it.
            const QRect list = listTableView_->geometry();
            if (panel->parentWidget() != contentView_) {
                panel->setParent(contentView_);
                panel->stackUnder(listTableView_);
            }
            panel->move(list.x(), list.y() + list.height() - panel->height());
            panel->show();
            listTableView_->move(list.x() + panel->width(), list.y());
            tagViewShown();
        }
        return started;
    });
}

void ListWindowController::hideTagView() {
    const QPointer<ListWindowController> self(this);
    folds_->enqueue([this, self](const FoldQueue::Done& done) {
        QWidget* panel = tagListVC_->view();
        const bool started = FolderStyle::hideOrigamiTransitionWith(listTableView_, panel, kTagPanelFolds,
                                                                    kTagPanelSeconds * timing_.foldScale,
                                                                    OrigamiDirectionFromLeft, [self, done](bool) {
                                                                        if (!self) return;
                                                                        self->tagViewHidden();
                                                                        done();
                                                                    });
        if (!started) {
            if (panel->parentWidget()) listTableView_->move(listTableView_->x() - panel->width(), listTableView_->y());
            tagViewHidden();
        }
        return started;
    });
}

void ListWindowController::tagViewShown() {
    isAnimating_ = false;
    isVisibale_ = true;
    tagListVC_->tableView()->setFocus(Qt::OtherFocusReason);
}

void ListWindowController::tagViewHidden() {
    tagListVC_->view()->setParent(nullptr);
    isAnimating_ = false;
    listTableView_->setFocus(Qt::OtherFocusReason);
}

void ListWindowController::clickTag(const QString& title) {
    // Ignored while the panel is shown or on its way in: the two are never both up.
    if (isVisibale_ || tagViewWanted_) return;
    updateFilterTag(title);
    listTableView_->setFocus(Qt::OtherFocusReason);
}

void ListWindowController::updateFilterTag(const QString& title) {
    CVTFilterViewController* bar = filterVC_;
    const bool isNew = !bar;
    if (isNew) {
        bar = new CVTFilterViewController(this);
        bar->setDelegate(this);
        QWidget* view = bar->view();
        view->resize(ListWindowLayout::newFilterBarFrame(mainWindow_->width(), view->height()).size());
        filterVC_ = bar;
        barSettled_ = false;
    }
    const bool shown = bar->addFilter(title);
    if (isNew) showFilterView(bar);
    // When the last pill went the bar has closed, and the close has reloaded the list.
    if (bar->filters().isEmpty()) return;
    QStringList keys = rows_->filterKeys();
    CVTFilterViewController::syncFilterKeys(keys, title, shown);
    rows_->setFilterKeys(keys);
    reloadList();
}

void ListWindowController::showFilterView(CVTFilterViewController* bar) {
    const QPointer<ListWindowController> self(this);
    const QPointer<CVTFilterViewController> target(bar);
    folds_->enqueue([this, self, target](const FoldQueue::Done& done) {
        if (!target) return false;
        QWidget* view = target->view();
        // The window may have been resized while the bar waited for its turn.
        view->resize(mainWindow_->width() + ListWindowLayout::kNewBarExtraWidth, view->height());
        const int unfoldedHeight = view->height();
        // Once unfolded, the list makes room under the bar; a height change of the bar during the
        // unfold is made up for here, since the fold puts the list where it began by then.
        const auto settle = [this, target, unfoldedHeight] {
            if (!target) return;
            const QRect room = ListWindowLayout::roomUnderNewBar(listTableView_->geometry());
            listTableView_->setGeometry(
                ListWindowLayout::followBarHeight(room, target->view()->height() - unfoldedHeight));
            if (target == filterVC_) barSettled_ = true;
        };
        const bool started = FolderStyle::showOrigamiTransitionWith(
            listTableView_, view, kNewBarFolds, kNewBarSeconds * timing_.foldScale, OrigamiDirectionFromTop,
            [self, settle, done](bool) {
                if (!self) return;
                settle();
                done();
            });
        if (!started) {
            const QRect list = listTableView_->geometry();
            view->setParent(contentView_);
            view->stackUnder(listTableView_);
            view->move(list.topLeft());
            view->show();
            listTableView_->move(list.x(), list.y() + unfoldedHeight);
            settle();
        }
        return started;
    });
}

void ListWindowController::hideFilterView(CVTFilterViewController* bar, double duration) {
    const QPointer<ListWindowController> self(this);
    const QPointer<CVTFilterViewController> target(bar);
    folds_->enqueue([this, self, target, duration](const FoldQueue::Done& done) {
        if (!target) return false;
        QWidget* view = target->view();
        const QRect barFrame = view->geometry();
        // The list gets its full height back, its top edge under the bar; the fold-away then
        // moves it up over the bar's place.
        QRect list = ListWindowLayout::fullHeight(listTableView_->geometry(), contentView_->height());
        list.moveTop(barFrame.y() + barFrame.height());
        listTableView_->setGeometry(list);
        const auto gone = [this, target] {
            if (!target) return;
            target->view()->hide();
            if (target == filterVC_) filterVC_ = nullptr;
            target->deleteLater();
        };
        const bool started = FolderStyle::hideOrigamiTransitionWith(
            listTableView_, view, ListWindowLayout::barFoldCount(view->height()), duration * timing_.foldScale,
            OrigamiDirectionFromTop, [self, gone, done](bool) {
                if (!self) return;
                gone();
                done();
            });
        if (!started) {
            listTableView_->move(list.x(), barFrame.y());
            gone();
        }
        return started;
    });
}

void ListWindowController::filterViewControllerDidChangeHeight(CVTFilterViewController* bar, double change) {
    // Before the bar has unfolded its changes are made up for when it has; a closing bar's count
    // for nothing.
    if (bar != filterVC_ || !barSettled_) return;
    listTableView_->setGeometry(ListWindowLayout::followBarHeight(listTableView_->geometry(), int(change)));
}

void ListWindowController::filterViewControllerDidClickFilter(CVTFilterViewController* bar, const QString& title) {
    if (bar != filterVC_) return;
    updateFilterTag(title);
}

void ListWindowController::filterViewControllerDidCloseFilter(CVTFilterViewController* bar) {
    if (!filterVC_ || (bar && bar != filterVC_)) return;
    // From now on the bar only folds away: a tag clicked meanwhile makes a new bar.
    CVTFilterViewController* closing = filterVC_;
    filterVC_ = nullptr;
    rows_->setFilterKeys({});
    reloadList();
    hideFilterView(closing, kBarCloseSeconds);
}

void ListWindowController::leftArrowPressedInTableView(CVTTableView*) {
    if (isVisibale_ && tagListVC_) tagListVC_->tableView()->setFocus(Qt::OtherFocusReason);
}

void ListWindowController::layoutContent(const QSize& newSize) {
    const QSize oldSize = contentSize_;
    contentSize_ = newSize;
    if (oldSize == newSize) return;
    for (QObject* child : contentView_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) continue;
        ListWindowLayout::Springs springs;
        if (widget == listTableView_) {
            springs = ListWindowLayout::scrollViewSprings();
        } else if (tagListVC_ && widget == tagListVC_->view()) {
            springs = ListWindowLayout::tagPanelSprings();
        } else if (widget->objectName() == QLatin1StringView("CVTFilterViewController")) {
            springs = ListWindowLayout::filterBarSprings();
        } else {
            continue;  // the banner follows the width by itself
        }
        widget->setGeometry(ListWindowLayout::resized(widget->geometry(), springs, oldSize, newSize));
    }
}

CVTAddPostFloatViewController* ListWindowController::floatVC() const { return offer_ ? offer_->floatVC() : nullptr; }

const QStringList& ListWindowController::ignoredUrls() const { return offer_->ignoredUrls(); }

void ListWindowController::addPasteboardUrl(const QString& url) { offer_->addPastboardUrl(url); }

}  // namespace corvat
