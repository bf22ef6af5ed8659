#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace corvat {

class ObjectStore;
struct PostRecord;
class PostRecordList;

// How the service's answers change the store: the full-list merge by hash and change signature,
// the re-read of single bookmarks, and the removal of a deleted one. Each saves the store.
class PostMerge final {
public:
    // Merges the full list: new hashes create bookmarks, vanished hashes delete them, a changed
    // change signature refills one. A hash repeated in the answer is taken once (its first record);
    // records without a hash are passed over. Stored bookmarks without a hash stay out of the walk;
    // a new record with the same URL fills such a bookmark instead of making a second one.
    // Returns the number of bookmarks created or refilled, or nothing when the store could not be
    // saved (its changes then stay pending, for the next save to write). The list is released once
    // its records are in the store, before the save, so a large answer is not held twice.
    [[nodiscard]] static std::optional<int> mergeAll(ObjectStore& store, PostRecordList& list);

    // Reads each record into the bookmark of its URL (made when missing). Records without "href"
    // are passed over. False when the store could not be saved.
    [[nodiscard]] static bool reread(ObjectStore& store, const std::vector<PostRecord>& records);

    // Deletes the stored bookmark of the URL, when there is one. False when the store could not be
    // saved.
    [[nodiscard]] static bool remove(ObjectStore& store, const QString& url);
};

}  // namespace corvat
