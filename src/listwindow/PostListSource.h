#pragma once

#include "listwindow/CVTTableView.h"
#include "listwindow/PostRows.h"
#include "listwindow/PostSearchIndex.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;

namespace corvat {

class ObjectStore;
class Post;

// The list window's rows and what the table shows of them: the base request (every bookmark, or
// the untagged ones) narrowed by the tag filter and by the last keyword search, combined anew at
// every rebuild; each row's height and cell; and the Ctrl-key hints on the rows in view. The
// table's data source; the table and the store must outlive it.
class PostListSource final : public CVTTableViewDataSource {
public:
    using TagClicked = std::function<void(const QString& title)>;
    using MenuForPost = std::function<QMenu*(const std::shared_ptr<Post>& post)>;

    PostListSource(ObjectStore& store, CVTTableView& table);

    // A tag pill of a cell was clicked.
    void setTagClicked(TagClicked handler) { tagClicked_ = std::move(handler); }
    // Makes the right-click menu of a row's bookmark.
    void setMenuForPost(MenuForPost maker) { menuForPost_ = std::move(maker); }

    // Every bookmark, from the store as it is now.
    void load();
    // The store changed: the index is brought up to date first.
    void reload();
    // The rows anew from the index; the selection stays on its bookmark. A bookmark still stored
    // but no longer listed leaves nothing selected; a deleted one leaves its row number selected.
    void rebuild();
    void search(const QString& keyword);
    void setBaseRequest(PostSearchIndex::BaseRequest request, const QStringList& filterKeys);
    // The tag filter for the next rebuild; the base request stays.
    void setFilterKeys(const QStringList& filterKeys) { filterKeys_ = filterKeys; }

    const PostRows& items() const { return items_; }
    std::shared_ptr<Post> selectedPost() const;
    // Selects the row of the bookmark; false when it is gone or not listed.
    bool selectRowOf(const ObjectHandle<Post>& post);
    // The bookmark's row leaves the list, if it is still listed; the store may have deleted it.
    void removeListedPost(const ObjectHandle<Post>& post);
    bool isSearching() const { return isSearching_; }
    const QStringList& filterKeys() const { return filterKeys_; }

    bool showShortcutHint() const { return showShortcutHint_; }
    void setShowShortcutHint(bool shown);
    // The hint number (1 to 10) of a row while the hints are shown, else 0.
    int shortcutHintOfRow(int row) const;
    // The table was scrolled or resized: the hints no longer match their rows and go.
    void boundsChanged();

    // Re-fills the rows in view and takes every row's height anew (the show-URL setting changed).
    void refreshCurrentRows();
    // Re-fills the rows in view (favicons or hints).
    void refreshVisibleRows();

    // CVTTableViewDataSource
    int numberOfRows() const override;
    int heightOfRow(int row) const override;
    void heightsOfRows(int first, int count, int* heights) const override;
    QString identifierOfRow(int row) const override;
    QWidget* makeCell(const QString& identifier) override;
    void configCell(QWidget* cell, int row) override;
    QMenu* menuForRow(int row) override;

private:
    void readShowUrl();
    void slideOutRow(int row);

    CVTTableView& table_;
    PostSearchIndex index_;
    PostRows items_;
    PostSearchIndex::BaseRequest fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    QStringList filterKeys_;
    std::shared_ptr<const PostSearchIndex::Found> searchResults_;
    bool showUrl_ = false;
    bool showShortcutHint_ = false;
    bool isSearching_ = false;
    TagClicked tagClicked_;
    MenuForPost menuForPost_;
};

}  // namespace corvat
