#pragma once

#include "listwindow/CVTTableView.h"
#include "listwindow/PostRows.h"
#include "listwindow/PostSearchIndex.h"
#include "store/PostSaver.h"
#include "windows/ListWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>

#include <memory>
#include <optional>

class QLineEdit;
class QAction;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace corvat {

class AppContext;
class CVTAPIClient;
class ListWindowKeyMonitor;
class ObjectStore;
class Post;

// The main window: the account's bookmarks newest first under a tall bar holding the search
// field and the tag button. The rows are the base request (every bookmark, or the untagged
// ones), narrowed by the tag filter (filterKeys) and by the last keyword search, combined anew at
// every reload. Made once per process; closing the window keeps the controller and its state.
class ListWindowController final : public ListWindow,
                             public CVTTableViewKeyEventDelegate,
                             private CVTTableViewDataSource {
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

    QWidget* mainWindow() const { return mainWindow_; }
    QWidget* barView() const { return barView_; }
    CVTTableView* listTableView() const { return listTableView_; }
    QLineEdit* searchField() const { return searchField_; }
    QPushButton* tagButton() const { return tagButton_; }
    QProgressBar* indicator() const { return indicator_; }
    const PostRows& items() const { return items_; }
    std::shared_ptr<Post> selectedPost() const;
    bool isSearching() const { return isSearching_; }
    const QStringList& filterKeys() const { return filterKeys_; }
    bool showShortcutHint() const { return showShortcutHint_; }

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
    void refreshCurrentRows();
    // Re-fills the rows in view (favicons or hints).
    void refreshVisiableRows();

    int heightOfRow(int row) const override;

    // Row actions on the selected bookmark (openBookmark: on the given row); without one, nothing.
    void enterPressedInTableView();
    void openBookmark(int row);
    void copyTitle();
    void copyURL();
    void copyShareUrl();
    void copySSHURL();
    void copySVNURL();
    void copyCloneURL();
    static QString shareingContentFromPost(const Post& post);
    // Hands the selected bookmark to the presentation layer's editor.
    void editPost();
    // Flips the selected bookmark's read mark and sends it to the service.
    void toggleToRead();
    // Asks, then deletes the bookmark selected when Delete was pressed.
    void deletePressedInTableView();
    // The row menu of one bookmark, made anew for each right-click; the caller owns it.
    QMenu* menuForPost(const std::shared_ptr<Post>& post);
    void addRepoMenu(QMenu* menu);
    // The table's question on a right-click on a row.
    QMenu* menuForRow(int row);
    // A Share submenu entry was chosen.
    void pickSharingService(QAction* item);
    // The delete question while it is open.
    QMessageBox* deleteAlert() const;
    // How a bookmark's address is opened; the desktop's default application unless replaced.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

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
    void rebuildRows();
    void stopAndHideIndicator();
    void tableViewBoundsChanged();
    void clickTag(const QString& title);
    void layoutBar();
    void open(const std::shared_ptr<Post>& post);
    // The sharing services for the items as a submenu; nothing when there are none.
    QMenu* sharingMenu(const QVariantList& items, QWidget* parent);
    // The bookmark's row leaves the list, if it is still listed.
    void removeListedPost(const ObjectHandle<Post>& post);
    void slideOutRow(int row);
    // A row menu's entry: the action on the menu's bookmark, selected first.
    void actOnMenuPost(const ObjectHandle<Post>& post, void (ListWindowController::*action)());
    // A value that is missing leaves the clipboard as it was.
    static void writeObjectsToPasteboard(const std::optional<QString>& text);

    int numberOfRows() const override;
    QString identifierOfRow(int row) const override;
    QWidget* makeCell(const QString& identifier) override;
    void configCell(QWidget* cell, int row) override;

    ObjectStore& store_;
    CVTAPIClient& client_;
    PostSaver saver_;
    PostSearchIndex index_;
    QPointer<QWidget> mainWindow_;
    QWidget* barView_ = nullptr;
    CVTTableView* listTableView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* tagButton_ = nullptr;
    QProgressBar* indicator_ = nullptr;
    PostRows items_;
    PostSearchIndex::BaseRequest fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    QStringList filterKeys_;
    std::shared_ptr<const PostSearchIndex::Found> searchResults_;
    bool showUrl_ = false;
    bool showShortcutHint_ = false;
    bool isSearching_ = false;
    bool isVisibale_ = false;
    bool isAnimating_ = false;
    std::function<void(const QUrl&)> urlOpener_;
    QPointer<QMessageBox> deleteAlert_;

    // Key commands.
    void configKeyCommands();
    // The hint number (1 to 10) of a row while the hints are shown, else 0.
    int shortcutHintOfRow(int row) const;
    ListWindowKeyMonitor* keyMonitor_ = nullptr;  // a child, made at load
    QObject* eventMonitor_ = nullptr;
};

}  // namespace corvat
