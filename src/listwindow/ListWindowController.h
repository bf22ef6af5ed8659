#pragma once

#include "controls/TitleBarWindow.h"
#include "listwindow/CVTTableView.h"
#include "listwindow/PostListSource.h"
#include "listwindow/PostRowActions.h"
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
class ListWindowKeyMonitor;
class ObjectStore;
class Post;

// The main window: the account's bookmarks newest first under a tall bar holding the search
// field and the tag button. The rows, their cells and the shortcut hints are kept by a
// PostListSource; the actions on a bookmark are a PostRowActions'. Made once per process; closing
// the window keeps the controller and its state.
class ListWindowController final : public ListWindow, public CVTTableViewKeyEventDelegate {
    Q_OBJECT
public:
    // The context (the store, the service client) must outlive the controller.
    explicit ListWindowController(AppContext& context, QObject* parent = nullptr);
    ~ListWindowController() override;

    // ListWindow
    void show() override;
    void showAndCenter() override;
    void close() override;
    bool isMainWindow() const override;
    // The store changed (a sync, an add, a re-read): the index is brought up to date first.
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

    // The tag column, the filter bar and the pasteboard banner come later; until then there is no
    // tag list to make, no column to fold and no bar or banner to close.
    void initTagView();
    void filterViewControllerDidCloseFilter();
    QWidget* floatVC() const { return nullptr; }
    QWidget* filterVC() const { return nullptr; }

    // Re-fills the rows in view and takes every row's height anew (the show-URL setting changed).
    void refreshCurrentRows() { rows_->refreshCurrentRows(); }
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
    void clickTag(const QString& title);
    void layoutBar();

    // Key commands.
    void configKeyCommands();

    ObjectStore& store_;
    PostSaver saver_;
    std::unique_ptr<TitleBarWindow> mainWindow_;
    QWidget* barView_ = nullptr;
    CVTTableView* listTableView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* tagButton_ = nullptr;
    QProgressBar* indicator_ = nullptr;
    std::unique_ptr<PostListSource> rows_;  // made with the table, at load
    PostRowActions* actions_ = nullptr;     // a child, made at load
    bool isVisibale_ = false;
    bool isAnimating_ = false;
    ListWindowKeyMonitor* keyMonitor_ = nullptr;  // a child, made at load
    QObject* eventMonitor_ = nullptr;
};

}  // namespace corvat
