#pragma once

#include "controls/TitleBarWindow.h"
#include "listwindow/CVTAddPostFloatViewController.h"
#include "listwindow/CVTFilterViewController.h"
#include "listwindow/CVTFilterViewControllerDelegate.h"
#include "listwindow/CVTTableView.h"
#include "listwindow/PostListSource.h"
#include "listwindow/PostRowActions.h"
#include "listwindow/TagListViewControllerDelegate.h"
#include "store/PostSaver.h"
#include "windows/ListWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QLineEdit;
class QAction;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace corvat {

class AppContext;
class FoldQueue;
class ListWindowKeyMonitor;
class ObjectStore;
class PasteboardUrlOffer;
class Post;
class TagListViewController;

// How long the window's own animations take: the folds' durations are multiplied by foldScale,
// and the add-URL banner goes after bannerDismissMs.
struct ListWindowTiming {
    double foldScale = 1.0;
    int bannerDismissMs = CVTAddPostFloatViewController::kDismissAfterMs;
};

// The main window: the account's bookmarks newest first under a tall bar holding the search
// field and the tag button. The rows, their cells and the shortcut hints are kept by a
// PostListSource; the actions on a bookmark are a PostRowActions'. Made once per process; closing
// the window keeps the controller and its state.
//
// Beside the list a tag panel folds out from the left (the tag list), above it a filter bar of
// tag pills folds down, and under the window's bar the add-URL banner shows a URL found on the
// clipboard. The content's children are placed by hand (ListWindowLayout), since the folds move
// the list. Every fold goes through one FoldQueue, so a fold asked for while another runs waits
// for it; at most one of the panel and the bar is shown.
class ListWindowController final : public ListWindow,
                                   public CVTTableViewKeyEventDelegate,
                                   public TagListViewControllerDelegate,
                                   public CVTFilterViewControllerDelegate {
    Q_OBJECT
public:
    // The context (the store, the service client) must outlive the controller.
    explicit ListWindowController(AppContext& context, QObject* parent = nullptr, ListWindowTiming timing = {});
    ~ListWindowController() override;

    // ListWindow
    void show() override;
    void showAndCenter() override;
    void close() override;
    bool isMainWindow() const override;
    // The store changed (a sync, an add, a re-read): the index is brought up to date first, and
    // the tag list reloads after the list.
    void reloadData() override;
    void toggleTagView() override;
    void dismissShortcutHint() override;
    void addPasteboardUrl(const QString& url) override;

    void setMainMenu(QMenu* menu) override;

    QWidget* mainWindow() const { return mainWindow_.get(); }
    QWidget* barView() const { return barView_; }
    CVTTableView* listTableView() const { return listTableView_; }
    QLineEdit* searchField() const { return searchField_; }
    QPushButton* tagButton() const { return tagButton_; }
    QProgressBar* indicator() const { return indicator_; }
    const PostRows& items() const { return rows_->items(); }
    std::shared_ptr<Post> selectedPost() const { return rows_->selectedPost(); }
    bool isSearching() const { return rows_->isSearching(); }
    const QStringList& filterKeys() const { return rows_->filterKeys(); }
    bool showShortcutHint() const { return rows_->showShortcutHint(); }

    void searchBykeyWord(const QString& keyword);
    void tagListViewControllerDidSelectAll();
    void tagListViewControllerDidSelectNoTag();
    void tagListViewControllerDidSelectTags(const QStringList& titles);
    // TagListViewControllerDelegate
    void tagListViewControllerDidSelectAll(TagListViewController*) override { tagListViewControllerDidSelectAll(); }
    void tagListViewControllerDidSelectNoTag(TagListViewController*) override { tagListViewControllerDidSelectNoTag(); }
    void tagListViewControllerDidSelectTags(TagListViewController*, const QStringList& titles) override {
        tagListViewControllerDidSelectTags(titles);
    }

    // The tag panel and the filter bar.
    void initTagView();
    TagListViewController* tagListVC() const { return tagListVC_; }
    QWidget* contentView() const { return contentView_; }
    // The tag panel is shown or unfolding.
    bool isVisibale() const { return isVisibale_; }
    // A tag-panel toggle is under way.
    bool isAnimating() const { return isAnimating_; }
    // The filter bar that takes pills, or none; a bar folding away after its close is none.
    CVTFilterViewController* filterVC() const { return filterVC_; }
    // A row's tag pill: the title is toggled in the filter bar, made when there is none.
    void clickTag(const QString& title);
    void updateFilterTag(const QString& title);
    // Closes the filter bar that is up, if any.
    void filterViewControllerDidCloseFilter() { filterViewControllerDidCloseFilter(nullptr); }
    // CVTFilterViewControllerDelegate
    void filterViewControllerDidChangeHeight(CVTFilterViewController* bar, double change) override;
    void filterViewControllerDidClickFilter(CVTFilterViewController* bar, const QString& title) override;
    void filterViewControllerDidCloseFilter(CVTFilterViewController* bar) override;
    // The folds that run or wait.
    FoldQueue* foldQueue() const { return folds_; }

    // The add-URL banner that is up, or none.
    CVTAddPostFloatViewController* floatVC() const;
    const QStringList& ignoredUrls() const;

    // Re-fills the rows in view and takes every row's height anew (the show-URL setting changed).
    void refreshCurrentRows() override { rows_->refreshCurrentRows(); }
    // Re-fills the rows in view (favicons or hints).
    void refreshVisiableRows() { rows_->refreshVisibleRows(); }
    int heightOfRow(int row) const { return rows_->heightOfRow(row); }

    // Row actions on the selected bookmark (openBookmark: on the given row); see PostRowActions.
    void enterPressedInTableView() { actions_->enterPressed(); }
    void openBookmark(int row) { actions_->openBookmark(row); }
    void copyTitle() { actions_->copyTitle(); }
    void copyURL() { actions_->copyURL(); }
    void copyShareUrl() { actions_->copyShareUrl(); }
    void copySSHURL() { actions_->copySSHURL(); }
    void copySVNURL() { actions_->copySVNURL(); }
    void copyCloneURL() { actions_->copyCloneURL(); }
    static QString shareingContentFromPost(const Post& post) { return PostRowActions::shareingContentFromPost(post); }
    void editPost() { actions_->editPost(); }
    void toggleToRead() { actions_->toggleToRead(); }
    void deletePressedInTableView() { actions_->deletePressed(); }
    QMenu* menuForPost(const std::shared_ptr<Post>& post) { return actions_->menuForPost(post); }
    void addRepoMenu(QMenu* menu) { actions_->addRepoMenu(menu); }
    // The table's question on a right-click on a row.
    QMenu* menuForRow(int row) { return rows_->menuForRow(row); }
    void pickSharingService(QAction* item) { actions_->pickSharingService(item); }
    QMessageBox* deleteAlert() const { return actions_->deleteAlert(); }
    void setUrlOpener(std::function<void(const QUrl&)> opener) { actions_->setUrlOpener(std::move(opener)); }

    // Key commands: the bookmark table's key delegate, the window's key monitor and the Ctrl-key
    // shortcut hints.
    void leftArrowPressedInTableView(CVTTableView* table) override;
    void blankPressedInTableView(CVTTableView* table) override;
    void enterPressedInTableView(CVTTableView* table) override;
    void deletePressedInTableView(CVTTableView* table) override;
    void commandFPressedInTableView(CVTTableView* table) override;
    void moveUpPressedInTableView(CVTTableView* table) override;
    void moveToTopPressedInTableView(CVTTableView* table) override;
    void moveToBottomPressedInTableView(CVTTableView* table) override;
    void commandCPressedInTableView(CVTTableView* table) override;
    void commandRPressedInTableView(CVTTableView* table) override;
    void commandNPressedInTableView(CVTTableView* table) override;
    void commandTPressedInTableView(CVTTableView* table) override;
    // Selects and opens the number-th visible bookmark (10 for Ctrl-0) when there is one.
    void commandNumberRPressedInTableView(CVTTableView* table, int number) override;
    // The left Ctrl key went down or up.
    void commandKeyDown();
    void commandKeyUp();
    void displayShortcutHint();
    void dismissShotcutHint();
    // Installs the window's key monitor, replacing the one installed before.
    void initKeyEventMonitor();
    void windowDidBecomeKey();
    void windowDidResignKey();
    // The key monitor while it is installed; none otherwise.
    QObject* eventMonitor() const { return eventMonitor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void initWindowUI();
    void initSearchField();
    void initTagButton();
    void configTableView();
    void stopAndHideIndicator();
    void layoutBar();
    // The bookmark list alone, from the store as it is now.
    void reloadList();

    // The tag panel and the filter bar; each fold waits in the queue for its turn.
    void showTagView();
    void hideTagView();
    void tagViewShown();
    void tagViewHidden();
    void showFilterView(CVTFilterViewController* bar);
    void hideFilterView(CVTFilterViewController* bar, double duration);
    void layoutContent(const QSize& newSize);

    // Key commands.
    void configKeyCommands();

    ObjectStore& store_;
    PostSaver saver_;
    ListWindowTiming timing_;
    std::unique_ptr<TitleBarWindow> mainWindow_;
    QWidget* barView_ = nullptr;
    QWidget* contentView_ = nullptr;
    QSize contentSize_;  // the content's size its children were last placed for
    CVTTableView* listTableView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* tagButton_ = nullptr;
    QProgressBar* indicator_ = nullptr;
    std::unique_ptr<PostListSource> rows_;        // made with the table, at load
    PostRowActions* actions_ = nullptr;           // a child, made at load
    TagListViewController* tagListVC_ = nullptr;  // a child, made at load
    QPointer<CVTFilterViewController> filterVC_;
    FoldQueue* folds_ = nullptr;           // a child
    PasteboardUrlOffer* offer_ = nullptr;  // a child, made at load
    bool isVisibale_ = false;
    bool isAnimating_ = false;
    bool tagViewWanted_ = false;                  // the running toggle ends with the panel shown
    bool barSettled_ = false;                     // the bar that is up has unfolded
    ListWindowKeyMonitor* keyMonitor_ = nullptr;  // a child, made at load
    QObject* eventMonitor_ = nullptr;
};

}  // namespace corvat
