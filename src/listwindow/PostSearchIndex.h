#pragma once

#include "listwindow/FoldedTextList.h"
#include "listwindow/PostRows.h"
#include "platform/ManagedObject.h"
#include "platform/ObjectStore.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvat {

class Post;
class Tag;

// The bookmarks of the store newest first (createdTime descending, stored order among equals,
// bookmarks without a time last), with their case-folded titles and the case-folded tag titles,
// for the list window's keyword search, tag filter and row list.
//
// The index reads the store's change sets: refresh() re-reads only the bookmarks and tags
// inserted, changed or deleted since the last refresh, and a query refreshes first, so it answers
// from the index as a fetch from the store would. Matching is done here on folded text; no
// keyword ever reaches SQL. Bookmarks are handed out by handle.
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
        void add(qint64 id) { bits_[std::size_t(id) / 64] |= std::uint64_t(1) << (id % 64); }  // id within bits_
        void countBits();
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
    // What search looks for: the folded word tokens of the keyword that are not blank, each once,
    // in order.
    static std::vector<std::string> searchNeedles(const QString& keyword);

    // The rows of the list, newest first: the bookmarks of the base request that carry every
    // stored tag whose title is among filterKeys (titles without a stored tag constrain nothing)
    // and, when found is given, that it holds.
    PostRows rows(BaseRequest base, const QStringList& filterKeys, const Found* found);

    // Brings the index up to date with the store.
    void refresh();

private:
    struct TagEntry;
    struct PostBatch;
    static PostBatch readPosts(const std::vector<ObjectStore::ObjectPtr>& objects);
    void rebuildPosts();
    // Folds unfoldedTitles_ into titles_; on titleFolder_ for a large store.
    void foldTitles();
    // Returns once titles_ is there, folded.
    void waitForTitles();
    bool applyPostChanges(const ObjectStore::ChangeSet& changes);
    bool rebuildTags();
    bool applyTagChanges(const ObjectStore::ChangeSet& changes);
    void sortOrder();
    void rebuildDisplay();
    void rebuildTagPosts();
    std::uint32_t placeOfPost(qint64 id) const;
    std::vector<const ManagedObject*> filterTags(const QStringList& filterKeys) const;

    ObjectStore& store_;
    int reader_ = -1;
    // The bookmarks by place: ascending ids, the store's order.
    std::vector<qint64> ids_;
    std::vector<std::uint64_t> keys_;          // where each sorts: newest first, no time last
    std::vector<std::uint32_t> tagStarts_{0};  // each bookmark's tag ids in tagIds_
    std::vector<qint64> tagIds_;
    FoldedTextList titles_;
    FoldedTextList spareTitles_;                      // the last titles_, kept for its memory
    std::vector<QString> unfoldedTitles_;             // by place, while titleFolder_ folds them
    std::thread titleFolder_;                         // titles_ and unfoldedTitles_ are its until it is joined
    std::shared_ptr<PostRows::HandleTable> handles_;  // replaced, never changed
    // The display order, and side by side for the walks of every keystroke: ids and untagged marks.
    std::vector<std::uint32_t> order_;         // places, newest first
    std::vector<std::uint32_t> positionById_;  // object id -> place in order_
    std::vector<qint64> displayIds_;
    std::vector<std::uint8_t> displayUntagged_;
    // The tags by place: ascending ids.
    std::vector<TagEntry> tags_;
    FoldedTextList tagTitles_;
    std::vector<std::uint32_t> tagPlaceById_;
    std::vector<std::uint32_t> tagPostStarts_{0};  // each tag's bookmark ids in tagPostIds_
    std::vector<qint64> tagPostIds_;
    std::vector<std::uint32_t> hits_;  // a search's places, kept for its memory
};

}  // namespace corvat
