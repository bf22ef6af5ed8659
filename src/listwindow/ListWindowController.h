#pragma once

#include "listwindow/CVTTableView.h"
#include "listwindow/PostRows.h"
#include "listwindow/PostSearchIndex.h"
#include "shell/WindowFactory.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace corvat {

class ObjectStore;
class Post;

// The main window: the account's bookmarks newest first under a tall bar holding the search
// field and the tag button. The rows are the base request (every bookmark, or the untagged
// ones), narrowed by the tag filter (filterKeys) and by the last keyword search, combined anew at
// every reload. Made once per process; closing the window keeps the controller and its state.
class ListWindowController : public QObject, public ListWindow, private CVTTableViewDataSource {
    Q_OBJECT
public:
    explicit ListWindowController(ObjectStore& store, QObject* parent = nullptr);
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

    // The shell's main menu, shown in the window's menu bar.
    void setMainMenu(QMenu* menu);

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
    // How a bookmark's address is opened; the desktop's default application unless replaced.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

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
    // A value that is missing leaves the clipboard as it was.
    static void writeObjectsToPasteboard(const std::optional<QString>& text);

    int numberOfRows() const override;
    QString identifierOfRow(int row) const override;
    QWidget* makeCell(const QString& identifier) override;
    void configCell(QWidget* cell, int row) override;

    ObjectStore& store_;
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
};

}  // namespace corvat
