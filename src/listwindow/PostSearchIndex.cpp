#include "listwindow/PostSearchIndex.h"

#include "listwindow/WordTokenizer.h"
#include "platform/ParallelFor.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <limits>
#include <thread>
#include <unordered_set>

namespace corvat {

struct PostSearchIndex::TagEntry {
    const ManagedObject* object = nullptr;
    qint64 id = 0;
    QString title;
    bool hasTitle = false;
};

// Bookmarks read from the store, by place, with their titles copied for folding off the main thread.
struct PostSearchIndex::PostBatch {
    std::vector<qint64> ids;
    std::vector<std::uint64_t> keys;
    std::vector<QString> titles;
    std::vector<std::uint32_t> tagStarts{0};
    std::vector<qint64> tagIds;
    std::vector<ObjectHandle<Post>> handles;
};

namespace {

constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kNoTime = std::numeric_limits<std::uint64_t>::max();

// Where a bookmark sorts, as one number: the later its time the smaller, a bookmark without a time
// after all the others. Equal numbers keep the store's order.
std::uint64_t sortKey(const AttributeValue& value) {
    double time = 0;
    if (const auto* number = std::get_if<double>(&value)) {
        time = *number;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        time = *flag ? 1.0 : 0.0;
    } else {
        return kNoTime;
    }
    if (time == 0) time = 0;  // -0 is 0
    const auto bits = std::bit_cast<std::uint64_t>(time);
    const std::uint64_t ascending = bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
    return std::min(~ascending, kNoTime - 1);
}

// Sorts places by key, equal keys in ascending places: a stable radix sort, 11 bits a pass,
// skipping the passes where every key has the same digit.
void sortByKey(const std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order) {
    struct Item {
        std::uint64_t key;
        std::uint32_t place;
    };
    const std::size_t count = keys.size();
    std::vector<Item> items(count), spare(count);
    for (std::uint32_t place = 0; place < count; ++place) items[place] = {keys[place], place};
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    std::vector<std::uint32_t> counts(kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Item& item : items) ++counts[(item.key >> shift) & (kBuckets - 1)];
        if (std::find(counts.begin(), counts.end(), std::uint32_t(count)) != counts.end()) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& bucket : counts) sum += std::exchange(bucket, sum);
        for (const Item& item : items) spare[counts[(item.key >> shift) & (kBuckets - 1)]++] = item;
        items.swap(spare);
    }
    order.resize(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = items[k].place;
}

template <class T>
ObjectHandle<T> handleOf(const ObjectStore::ObjectPtr& object) {
    return ObjectHandle<T>(std::static_pointer_cast<T>(object));
}

// Folds the titles into one list, on a few threads when there are many, letting go of each
// title once folded.
FoldedTextList foldAll(std::vector<QString>& titles) {
    constexpr std::size_t kPerThread = 16384;
    const std::size_t count = titles.size();
    const auto threads = std::size_t(partsFor(count, kPerThread));
    const auto foldRange = [&titles](std::size_t from, std::size_t to, FoldedTextList& list) {
        std::size_t bytes = 0;
        for (std::size_t k = from; k < to; ++k) bytes += std::size_t(titles[k].size()) + 1;
        list.reserve(to - from, bytes + bytes / 8);
        for (std::size_t k = from; k < to; ++k) {
            list.append(titles[k]);
            titles[k] = QString();
        }
    };
    std::vector<FoldedTextList> parts(threads);
    parallelForRanges(int(threads), count,
                      [&](std::size_t from, std::size_t to, int part) { foldRange(from, to, parts[part]); });
    if (threads == 1) return std::move(parts[0]);
    FoldedTextList all;
    std::size_t bytes = 0;
    for (const FoldedTextList& part : parts) bytes += part.bytes();
    all.reserve(count, bytes);
    for (const FoldedTextList& part : parts) all.appendList(part);
    return all;
}

}  // namespace

void PostSearchIndex::Found::countBits() {
    count_ = 0;
    for (std::uint64_t word : bits_) count_ += std::size_t(std::popcount(word));
}

PostSearchIndex::PostSearchIndex(ObjectStore& store) : store_(store), reader_(store.addChangeReader()) {}

PostSearchIndex::~PostSearchIndex() {
    waitForTitles();
    store_.removeChangeReader(reader_);
}

void PostSearchIndex::refresh() {
    const ObjectStore::ChangeSet tagChanges = store_.takeChanges(reader_, kTagEntity);
    const ObjectStore::ChangeSet postChanges = store_.takeChanges(reader_, kPostEntity);
    if (tagChanges.empty() && postChanges.empty()) return;
    const bool tagsMoved = tagChanges.everything ? rebuildTags() : applyTagChanges(tagChanges);
    bool tagLinksChanged = true;
    if (postChanges.everything) {
        rebuildPosts();
    } else {
        tagLinksChanged = applyPostChanges(postChanges);
    }
    if (tagsMoved || tagLinksChanged) rebuildTagPosts();
}

// ---- Bookmarks

PostSearchIndex::PostBatch PostSearchIndex::readPosts(const std::vector<ObjectStore::ObjectPtr>& objects) {
    // The objects lie all over the heap, so the walk waits on memory more than it computes: a
    // large store is read in parts on a few threads. The store is only read meanwhile, and this
    // thread, the only one that changes it, waits for them.
    constexpr std::size_t kPerThread = 16384;
    const std::size_t count = objects.size();
    const auto threads = std::size_t(partsFor(count, kPerThread));
    PostBatch batch;
    batch.ids.resize(count);
    batch.keys.resize(count);
    batch.titles.resize(count);
    batch.handles.resize(count);
    // Each part's tag ids, and where each of its bookmarks' ids end among them.
    std::vector<std::vector<qint64>> partTagIds(threads);
    std::vector<std::vector<std::uint32_t>> partTagEnds(threads);
    const auto readRange = [&](std::size_t from, std::size_t to, std::vector<qint64>& tagIds,
                               std::vector<std::uint32_t>& tagEnds) {
        tagIds.reserve((to - from) * 3);
        tagEnds.reserve(to - from);
        // Ask ahead for the object, then for its values and tag set, then for the title's
        // characters and the set's items, then for the tags.
        for (std::size_t k = from; k < to; ++k) {
            if (k + 16 < to) {
                const auto* ahead = reinterpret_cast<const char*>(objects[k + 16].get());
                for (std::size_t line = 0; line < sizeof(Post); line += 64) __builtin_prefetch(ahead + line);
            }
            if (k + 8 < to) {
                const ManagedObject& ahead = *objects[k + 8];
                __builtin_prefetch(ahead.valueAddress(Post::kTitle));
                __builtin_prefetch(ahead.valueAddress(Post::kCreatedTime));
                __builtin_prefetch(&ahead.toMany(Post::kTags));
            }
            if (k + 4 < to) {
                const ManagedObject& ahead = *objects[k + 4];
                if (const QString* title = ahead.textPointer(Post::kTitle)) __builtin_prefetch(title->constData());
                __builtin_prefetch(ahead.toMany(Post::kTags).items().data());
            }
            if (k + 2 < to) {
                for (const ManagedObject* tag : objects[k + 2]->toMany(Post::kTags)) __builtin_prefetch(tag);
            }
            const ManagedObject& object = *objects[k];
            batch.ids[k] = object.objectId();
            batch.keys[k] = sortKey(object.value(Post::kCreatedTime));
            if (const QString* title = object.textPointer(Post::kTitle)) batch.titles[k] = *title;
            const std::size_t first = tagIds.size();
            for (const ManagedObject* tag : object.toMany(Post::kTags)) tagIds.push_back(tag->objectId());
            std::sort(tagIds.begin() + std::ptrdiff_t(first), tagIds.end());
            tagEnds.push_back(std::uint32_t(tagIds.size()));
            batch.handles[k] = handleOf<Post>(objects[k]);
        }
    };
    parallelForRanges(int(threads), count, [&](std::size_t from, std::size_t to, int part) {
        readRange(from, to, partTagIds[part], partTagEnds[part]);
    });
    if (threads == 1) {
        batch.tagIds = std::move(partTagIds[0]);
        batch.tagStarts.insert(batch.tagStarts.end(), partTagEnds[0].begin(), partTagEnds[0].end());
        return batch;
    }
    std::size_t tagCount = 0;
    for (const std::vector<qint64>& ids : partTagIds) tagCount += ids.size();
    batch.tagIds.reserve(tagCount);
    batch.tagStarts.reserve(count + 1);
    for (std::size_t part = 0; part < threads; ++part) {
        const auto base = std::uint32_t(batch.tagIds.size());
        batch.tagIds.insert(batch.tagIds.end(), partTagIds[part].begin(), partTagIds[part].end());
        for (std::uint32_t end : partTagEnds[part]) batch.tagStarts.push_back(base + end);
    }
    return batch;
}

void PostSearchIndex::rebuildPosts() {
    waitForTitles();
    PostBatch batch = readPosts(store_.storedObjects(kPostEntity));
    // The rows need no titles: they fold on other threads while this one sorts and goes on,
    // and the first search or change waits for them.
    unfoldedTitles_ = std::move(batch.titles);
    if (unfoldedTitles_.size() > 4096) {
        titleFolder_ = std::thread([this] { foldTitles(); });
    } else {
        foldTitles();
    }
    ids_ = std::move(batch.ids);
    keys_ = std::move(batch.keys);
    tagStarts_ = std::move(batch.tagStarts);
    tagIds_ = std::move(batch.tagIds);
    handles_ = std::make_shared<PostRows::HandleTable>(std::move(batch.handles));
    sortOrder();
    rebuildDisplay();
}

void PostSearchIndex::foldTitles() {
    titles_ = foldAll(unfoldedTitles_);
    unfoldedTitles_ = {};
}

void PostSearchIndex::waitForTitles() {
    if (titleFolder_.joinable()) titleFolder_.join();
}

std::uint32_t PostSearchIndex::placeOfPost(qint64 id) const {
    if (id < 0 || std::size_t(id) >= positionById_.size() || positionById_[std::size_t(id)] == kNoPosition)
        return kNoPosition;
    return order_[positionById_[std::size_t(id)]];
}

// Takes in what changed since the last refresh, touching only those bookmarks in the store; the
// index's own arrays are walked once when bookmarks come or go or texts change length. True when
// some bookmark's tags changed.
bool PostSearchIndex::applyPostChanges(const ObjectStore::ChangeSet& changes) {
    waitForTitles();
    const std::size_t oldCount = ids_.size();
    std::vector<std::uint32_t> gone;
    for (qint64 id : changes.deleted) {
        const std::uint32_t place = placeOfPost(id);
        if (place != kNoPosition) gone.push_back(place);
    }
    std::sort(gone.begin(), gone.end());

    // Changed bookmarks: their new key, title and tags, kept where they differ.
    std::vector<std::uint32_t> moved;     // places whose key changed
    std::vector<std::uint32_t> retitled;  // places whose folded title changed
    FoldedTextList newTitles;
    std::vector<std::uint32_t> retagged;  // places whose tags changed
    std::vector<std::uint32_t> newTagStarts{0};
    std::vector<qint64> newTagIds;
    std::string folded;
    std::vector<qint64> tags;
    for (const ObjectStore::ObjectPtr& object : changes.changed) {
        const std::uint32_t place = placeOfPost(object->objectId());
        if (place == kNoPosition) {
            // Not known here, which the change set rules out: read the store again.
            rebuildPosts();
            return true;
        }
        const std::uint64_t key = sortKey(object->value(Post::kCreatedTime));
        if (key != keys_[place]) {
            keys_[place] = key;
            moved.push_back(place);
        }
        folded.clear();
        if (const QString* title = object->textPointer(Post::kTitle)) FoldedTextList::fold(*title, folded);
        if (folded != titles_.folded(place)) {
            retitled.push_back(place);
            newTitles.appendFolded(folded);
        }
        tags.clear();
        for (const ManagedObject* tag : object->toMany(Post::kTags)) tags.push_back(tag->objectId());
        std::sort(tags.begin(), tags.end());  // a set: the order it enumerates in is no change
        if (!std::equal(tags.begin(), tags.end(), tagIds_.begin() + tagStarts_[place],
                        tagIds_.begin() + tagStarts_[place + 1])) {
            retagged.push_back(place);
            newTagIds.insert(newTagIds.end(), tags.begin(), tags.end());
            newTagStarts.push_back(std::uint32_t(newTagIds.size()));
        }
    }
    PostBatch added = readPosts(changes.inserted);
    if (gone.empty() && added.ids.empty() && moved.empty() && retitled.empty() && retagged.empty()) return false;

    // Rebuilds each array of places in one walk: dropping the gone, taking the changed, adding the new.
    const bool reshaped = !gone.empty() || !added.ids.empty();
    std::vector<std::uint32_t> newPlace;  // old place -> place after the walk
    if (reshaped) {
        newPlace.resize(oldCount);
        std::uint32_t next = 0;
        auto dropped = gone.begin();
        for (std::uint32_t place = 0; place < oldCount; ++place) {
            if (dropped != gone.end() && *dropped == place) {
                newPlace[place] = kNoPosition;
                ++dropped;
            } else {
                newPlace[place] = next++;
            }
        }
        std::vector<qint64> ids;
        std::vector<std::uint64_t> keys;
        ids.reserve(oldCount - gone.size() + added.ids.size());
        keys.reserve(ids.capacity());
        auto handles = std::make_shared<PostRows::HandleTable>();
        handles->reserve(ids.capacity());
        for (std::uint32_t place = 0; place < oldCount; ++place) {
            if (newPlace[place] == kNoPosition) continue;
            ids.push_back(ids_[place]);
            keys.push_back(keys_[place]);
            handles->push_back((*handles_)[place]);
        }
        ids.insert(ids.end(), added.ids.begin(), added.ids.end());
        keys.insert(keys.end(), added.keys.begin(), added.keys.end());
        handles->insert(handles->end(), std::make_move_iterator(added.handles.begin()),
                        std::make_move_iterator(added.handles.end()));
        ids_ = std::move(ids);
        keys_ = std::move(keys);
        handles_ = std::move(handles);
    }
    if (reshaped || !retitled.empty()) {
        spareTitles_.assignEdited(titles_, retitled, newTitles, gone);
        if (!added.titles.empty()) spareTitles_.appendList(foldAll(added.titles));
        std::swap(titles_, spareTitles_);
    }
    if (reshaped || !retagged.empty()) {
        std::vector<std::uint32_t> starts{0};
        std::vector<qint64> ids;
        starts.reserve(ids_.size() + 1);
        ids.reserve(tagIds_.size() + newTagIds.size() + added.tagIds.size());
        std::size_t next = 0;
        for (std::uint32_t place = 0; place < oldCount; ++place) {
            const bool changed = next < retagged.size() && retagged[next] == place;
            if (!reshaped || newPlace[place] != kNoPosition) {
                if (changed) {
                    ids.insert(ids.end(), newTagIds.begin() + newTagStarts[next],
                               newTagIds.begin() + newTagStarts[next + 1]);
                } else {
                    ids.insert(ids.end(), tagIds_.begin() + tagStarts_[place], tagIds_.begin() + tagStarts_[place + 1]);
                }
                starts.push_back(std::uint32_t(ids.size()));
            }
            if (changed) ++next;
        }
        const auto base = std::uint32_t(ids.size());
        ids.insert(ids.end(), added.tagIds.begin(), added.tagIds.end());
        for (std::size_t k = 1; k < added.tagStarts.size(); ++k) starts.push_back(base + added.tagStarts[k]);
        tagStarts_ = std::move(starts);
        tagIds_ = std::move(ids);
    }

    // The display order: the bookmarks that kept their key stay in order; the moved and the new
    // are sorted and merged in.
    if (reshaped || !moved.empty()) {
        const auto remap = [&](std::uint32_t place) { return reshaped ? newPlace[place] : place; };
        std::vector<char> out(oldCount, 0);
        for (std::uint32_t place : moved) out[place] = 1;
        std::vector<std::uint32_t> stay;
        stay.reserve(ids_.size());
        for (std::uint32_t place : order_) {
            if (!out[place] && remap(place) != kNoPosition) stay.push_back(remap(place));
        }
        std::vector<std::uint32_t> again;
        for (std::uint32_t place : moved) {
            if (remap(place) != kNoPosition) again.push_back(remap(place));
        }
        for (std::size_t k = 0; k < added.ids.size(); ++k) again.push_back(std::uint32_t(oldCount - gone.size() + k));
        const auto before = [this](std::uint32_t x, std::uint32_t y) {
            return keys_[x] != keys_[y] ? keys_[x] < keys_[y] : x < y;
        };
        std::sort(again.begin(), again.end(), before);
        order_.resize(ids_.size());
        std::merge(stay.begin(), stay.end(), again.begin(), again.end(), order_.begin(), before);
        rebuildDisplay();
    } else {
        for (std::uint32_t place : retagged) {
            displayUntagged_[positionById_[std::size_t(ids_[place])]] = tagStarts_[place] == tagStarts_[place + 1];
        }
    }
    return reshaped || !retagged.empty();
}

void PostSearchIndex::sortOrder() { sortByKey(keys_, order_); }

void PostSearchIndex::rebuildDisplay() {
    const std::size_t count = order_.size();
    displayIds_.resize(count);
    displayUntagged_.resize(count);
    const qint64 maxId = ids_.empty() ? -1 : ids_.back();
    positionById_.assign(std::size_t(maxId + 1), kNoPosition);
    for (std::size_t position = 0; position < count; ++position) {
        const std::uint32_t place = order_[position];
        const qint64 id = ids_[place];
        displayIds_[position] = id;
        displayUntagged_[position] = tagStarts_[place] == tagStarts_[place + 1];
        positionById_[std::size_t(id)] = std::uint32_t(position);
    }
}

// ---- Tags

bool PostSearchIndex::rebuildTags() {
    const auto& objects = store_.storedObjects(kTagEntity);
    tags_.clear();
    tags_.reserve(objects.size());
    for (const ObjectStore::ObjectPtr& object : objects) {
        TagEntry entry;
        entry.object = object.get();
        entry.id = object->objectId();
        if (const QString* title = object->textPointer(Tag::kTitle)) {
            entry.title = *title;
            entry.hasTitle = true;
        }
        tags_.push_back(std::move(entry));
    }
    tagTitles_.clear();
    for (const TagEntry& tag : tags_) tagTitles_.append(tag.title);
    const qint64 maxId = tags_.empty() ? -1 : tags_.back().id;
    tagPlaceById_.assign(std::size_t(maxId + 1), kNoPosition);
    for (std::uint32_t place = 0; place < tags_.size(); ++place) tagPlaceById_[std::size_t(tags_[place].id)] = place;
    return true;
}

// Takes in the tags that changed; true when tags came or went.
bool PostSearchIndex::applyTagChanges(const ObjectStore::ChangeSet& changes) {
    if (!changes.deleted.empty() || !changes.inserted.empty()) return rebuildTags();
    bool retitled = false;
    for (const ObjectStore::ObjectPtr& object : changes.changed) {
        const qint64 id = object->objectId();
        if (id < 0 || std::size_t(id) >= tagPlaceById_.size() || tagPlaceById_[std::size_t(id)] == kNoPosition)
            return rebuildTags();
        TagEntry& entry = tags_[tagPlaceById_[std::size_t(id)]];
        const QString* title = object->textPointer(Tag::kTitle);
        if (title ? entry.hasTitle && *title == entry.title : !entry.hasTitle) continue;
        entry.title = title ? *title : QString();
        entry.hasTitle = title != nullptr;
        retitled = true;
    }
    if (retitled) {
        tagTitles_.clear();
        for (const TagEntry& tag : tags_) tagTitles_.append(tag.title);
    }
    return false;
}

void PostSearchIndex::rebuildTagPosts() {
    const auto tagPlace = [this](qint64 id) {
        return id >= 0 && std::size_t(id) < tagPlaceById_.size() ? tagPlaceById_[std::size_t(id)] : kNoPosition;
    };
    tagPostStarts_.assign(tags_.size() + 1, 0);
    for (qint64 tag : tagIds_) {
        const std::uint32_t place = tagPlace(tag);
        if (place != kNoPosition) ++tagPostStarts_[place + 1];
    }
    for (std::size_t place = 0; place < tags_.size(); ++place) tagPostStarts_[place + 1] += tagPostStarts_[place];
    tagPostIds_.resize(tagPostStarts_.back());
    std::vector<std::uint32_t> fill(tagPostStarts_.begin(), tagPostStarts_.end() - 1);
    for (std::size_t post = 0; post < ids_.size(); ++post) {
        for (std::uint32_t k = tagStarts_[post]; k < tagStarts_[post + 1]; ++k) {
            const std::uint32_t place = tagPlace(tagIds_[k]);
            if (place != kNoPosition) tagPostIds_[fill[place]++] = ids_[post];
        }
    }
}

// ---- Queries

std::shared_ptr<const PostSearchIndex::Found> PostSearchIndex::search(const QString& keyword) {
    refresh();
    waitForTitles();
    auto found = std::make_shared<Found>();
    // Every id the index holds is within the bits: they end with the largest.
    if (!ids_.empty()) found->bits_.assign(std::size_t(ids_.back()) / 64 + 1, 0);
    if (keyword.isEmpty()) {
        for (qint64 id : ids_) found->add(id);
        found->countBits();
        return found;
    }
    for (const std::string& needle : searchNeedles(keyword)) {
        tagTitles_.findAll(needle, hits_);
        for (std::uint32_t tag : hits_) {
            for (std::uint32_t k = tagPostStarts_[tag]; k < tagPostStarts_[tag + 1]; ++k) found->add(tagPostIds_[k]);
        }
        titles_.findAll(needle, hits_);
        for (std::uint32_t place : hits_) found->add(ids_[place]);
    }
    found->countBits();
    return found;
}

std::vector<std::string> PostSearchIndex::searchNeedles(const QString& keyword) {
    std::vector<std::string> needles;
    std::unordered_set<std::string> seen;
    std::string needle;
    for (const QString& token : WordTokenizer::arrayWithWordTokenize(keyword)) {
        if (StringHelpers::trim(token).isEmpty()) continue;
        needle.clear();
        FoldedTextList::fold(token, needle);
        // A token that comes again finds nothing new: a long pasted keyword costs its distinct words.
        if (seen.insert(needle).second) needles.push_back(needle);
    }
    return needles;
}

std::vector<const ManagedObject*> PostSearchIndex::filterTags(const QStringList& filterKeys) const {
    std::vector<const ManagedObject*> chosen;
    if (filterKeys.isEmpty()) return chosen;
    const QSet<QString> titles(filterKeys.begin(), filterKeys.end());
    for (const TagEntry& tag : tags_) {
        if (tag.hasTitle && titles.contains(tag.title)) chosen.push_back(tag.object);
    }
    return chosen;
}

PostRows PostSearchIndex::rows(BaseRequest base, const QStringList& filterKeys, const Found* found) {
    refresh();
    std::vector<std::uint32_t> result;
    const std::vector<const ManagedObject*> tags = filterTags(filterKeys);
    if (tags.empty()) {
        if (base == BaseRequest::AllPosts && !found) return PostRows(handles_, order_);
        const std::size_t count = order_.size();
        result.resize(count);
        std::size_t size = 0;
        // Without branches: every place is written, and the count moves on for the ones that pass.
        for (std::size_t position = 0; position < count; ++position) {
            const bool passes = (base == BaseRequest::AllPosts || displayUntagged_[position]) &&
                                (!found || found->contains(displayIds_[position]));
            result[size] = order_[position];
            size += passes;
        }
        result.resize(size);
        return PostRows(handles_, std::move(result));
    }
    const auto passes = [&](std::size_t position) {
        if (base == BaseRequest::PostsWithoutTags && !displayUntagged_[position]) return false;
        return !found || found->contains(displayIds_[position]);
    };
    // Only the bookmarks of the rarest chosen tag can carry them all.
    const ManagedObject* rarest =
        *std::min_element(tags.begin(), tags.end(), [](const ManagedObject* a, const ManagedObject* b) {
            return a->toMany(Tag::kPosts).size() < b->toMany(Tag::kPosts).size();
        });
    std::vector<std::uint32_t> positions;
    for (ManagedObject* post : rarest->toMany(Tag::kPosts)) {
        if (post->isDeleted()) continue;
        const ObjectSet& carried = post->toMany(Post::kTags);
        const bool carriesAll = std::all_of(tags.begin(), tags.end(), [&](const ManagedObject* tag) {
            return carried.contains(const_cast<ManagedObject*>(tag));
        });
        const qint64 id = post->objectId();
        if (!carriesAll || id < 0 || std::size_t(id) >= positionById_.size()) continue;
        if (positionById_[std::size_t(id)] != kNoPosition) positions.push_back(positionById_[std::size_t(id)]);
    }
    std::sort(positions.begin(), positions.end());
    for (std::uint32_t position : positions) {
        if (passes(position)) result.push_back(order_[position]);
    }
    return PostRows(handles_, std::move(result));
}

}  // namespace corvat
