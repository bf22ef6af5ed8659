#pragma once

#include "listwindow/FoldedTextList.h"
#include "listwindow/PostRows.h"
#include "platform/ManagedObject.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvat {

class ObjectStore;
class Post;
class Tag;

// The bookmarks of the store newest first (createdTime descending, stored order among equals,
// bookmarks without a time last), with their case-folded titles and the case-folded tag titles,
// for the list window's keyword search, tag filter and row list.
//
// refresh() brings the index up to date with the store: it walks the store's objects and re-reads
// only what changed since the last walk (new and deleted objects, titles, times, tag sets). The
// walk touches every bookmark, so it runs when the list is told the store changed (a sync, an
// add, a re-read: the list's reloadData) and when a query finds the store with unsaved changes or
// another number of bookmarks or tags; a query otherwise answers from the index alone, as a
// fetch from the store would. Matching is done here on folded text; no keyword ever reaches SQL.
// Bookmarks are handed out by handle.
//
// Main thread only, like the store.
class PostSearchIndex {
public:
    enum class BaseRequest { AllPosts, PostsWithoutTags };

    // The bookmarks a search found, by object id: a snapshot, so a bookmark stored later is not
    // in it and one deleted since is simply no longer listed.
    class Found {
    public:
        bool contains(qint64 id) const {
            return id >= 0 && std::uint64_t(id) < bits_.size() * 64 && (bits_[std::size_t(id) / 64] >> (id % 64)) & 1;
        }
        std::size_t count() const { return count_; }

    private:
        friend class PostSearchIndex;
        void add(qint64 id);
        std::vector<std::uint64_t> bits_;
        std::size_t count_ = 0;
    };

    explicit PostSearchIndex(ObjectStore& store);
    ~PostSearchIndex();
    PostSearchIndex(const PostSearchIndex&) = delete;
    PostSearchIndex& operator=(const PostSearchIndex&) = delete;

    // The bookmarks a keyword finds: for "" every stored bookmark; otherwise, for each of the
    // keyword's word tokens that is not blank, the bookmarks whose title contains it and the
    // bookmarks of every tag whose title contains it, ignoring case.
    std::shared_ptr<const Found> search(const QString& keyword);

    // The rows of the list, newest first: the bookmarks of the base request that carry every
    // stored tag whose title is among filterKeys (titles without a stored tag constrain nothing)
    // and, when found is given, that it holds.
    PostRows rows(BaseRequest base, const QStringList& filterKeys, const Found* found);

    // Brings the index up to date with the store.
    void refresh();

private:
    struct PostEntry;
    struct TagEntry;
    void refreshIfChanged();
    void refreshPosts();
    void refreshTags();
    void rebuildOrder();
    void rebuildTagPosts();
    std::vector<const ManagedObject*> filterTags(const QStringList& filterKeys) const;

    ObjectStore& store_;
    std::vector<PostEntry> posts_;    // by object id, ascending (the store's order)
    std::vector<TagEntry> tags_;      // by object id, ascending
    std::shared_ptr<PostRows::HandleTable> handles_;  // parallel to posts_; replaced, never changed
    std::vector<std::uint32_t> order_;  // indexes into posts_, newest first
    std::vector<std::uint32_t> positionById_;  // object id -> place in order_
    // In display order, side by side for the walks of every keystroke: ids and untagged marks.
    std::vector<qint64> displayIds_;
    std::vector<std::uint8_t> displayUntagged_;
    FoldedTextList titles_;     // of posts_, in display order
    FoldedTextList tagTitles_;  // of tags_
    std::vector<std::vector<qint64>> tagPosts_;  // per entry of tags_: the ids of its bookmarks
    bool orderStale_ = true;
    bool titlesStale_ = true;
    bool tagTitlesStale_ = true;
    bool tagPostsStale_ = true;
};

}  // namespace corvat
