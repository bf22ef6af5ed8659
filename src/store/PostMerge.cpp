#include "store/PostMerge.h"

#include "store/Entities.h"
#include "store/PostRecord.h"

#include <QAnyStringView>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace corvat {

namespace {

// One comparison for both sorts and the walk: UTF-16 code-unit order, case-sensitive. A received
// hash in plain ASCII (the service's are hexadecimal) is compared as its bytes, which are its code
// units; any other is converted first.
struct Units {
    const char16_t* wide = nullptr;  // a stored hash, or a converted received one
    const char* narrow = nullptr;    // a received hash in plain ASCII
    std::size_t size = 0;

    static Units of(const QString& text) {
        return {reinterpret_cast<const char16_t*>(text.constData()), nullptr, std::size_t(text.size())};
    }
    static Units of(std::string_view ascii) { return {nullptr, ascii.data(), ascii.size()}; }
};

template <class A, class B>
int compareRuns(const A* a, std::size_t aSize, const B* b, std::size_t bSize) {
    const std::size_t n = std::min(aSize, bSize);
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t x = char16_t(a[k]);
        const char16_t y = char16_t(b[k]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (aSize == bSize) return 0;
    return aSize < bSize ? -1 : 1;
}

int compareUnits(const Units& a, const Units& b) {
    const auto* an = reinterpret_cast<const unsigned char*>(a.narrow);
    const auto* bn = reinterpret_cast<const unsigned char*>(b.narrow);
    if (a.wide) return b.wide ? compareRuns(a.wide, a.size, b.wide, b.size) : compareRuns(a.wide, a.size, bn, b.size);
    return b.wide ? compareRuns(an, a.size, b.wide, b.size) : compareRuns(an, a.size, bn, b.size);
}

// A hash's first eight code units, packed so that most comparisons are two integer compares; equal
// packs leave the order to the whole texts.
struct Prefix {
    quint64 high = 0;
    quint64 low = 0;

    static Prefix of(const Units& text) {
        Prefix prefix;
        const std::size_t n = std::min<std::size_t>(text.size, 8);
        for (std::size_t k = 0; k < n; ++k) {
            const quint64 unit =
                text.wide ? quint64(text.wide[k]) : quint64(static_cast<unsigned char>(text.narrow[k]));
            if (k < 4) prefix.high |= unit << (48 - 16 * k);
            else prefix.low |= unit << (48 - 16 * (k - 4));
        }
        return prefix;
    }
    int compare(const Prefix& other) const {
        if (high != other.high) return high < other.high ? -1 : 1;
        if (low != other.low) return low < other.low ? -1 : 1;
        return 0;
    }
};

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// A received record in the sort: its hash's prefix and its place in the answer. Kept small, so
// that sorting a large answer moves little; the whole hash is looked up only when prefixes tie.
struct Received {
    Prefix prefix;
    std::uint32_t index;
    bool converted;
};

// A stored bookmark as the walk sees it: its hash and change signature as views of the post's own
// texts, taken while its object was at hand, so that the walk in hash order does not go back to
// the objects.
struct StoredPost {
    Prefix prefix;
    const char16_t* hash;
    const char16_t* meta;  // null when the post has no signature
    std::uint32_t hashSize;
    std::uint32_t metaSize;
    Post* post;

    Units hashUnits() const { return {hash, nullptr, hashSize}; }
};

StoredPost storedEntry(Post* post) {
    const QString* hash = post->textPointer(Post::kPostHash);
    const QString* meta = post->textPointer(Post::kPostMeta);
    const Units units = Units::of(*hash);
    return {Prefix::of(units),
            units.wide,
            meta ? reinterpret_cast<const char16_t*>(meta->constData()) : nullptr,
            std::uint32_t(units.size),
            meta ? std::uint32_t(meta->size()) : 0,
            post};
}

int compareStored(const StoredPost& a, const StoredPost& b) {
    if (const int c = a.prefix.compare(b.prefix)) return c;
    return compareUnits(a.hashUnits(), b.hashUnits());
}

// Whether the stored signature is the received one. The service's signatures are plain ASCII and
// are compared as they stand; any other goes through the full conversion.
bool sameMeta(const StoredPost& stored, const RecordText& received) {
    if (!stored.meta || !received) return false;  // a bookmark without a signature counts as changed
    const QStringView storedText(stored.meta, qsizetype(stored.metaSize));
    if (received->escaped) return storedText == received->toQString();
    const std::string_view bytes = received->bytes;
    if (bytes.size() == stored.metaSize) {
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto byte = static_cast<unsigned char>(bytes[k]);
            if (byte >= 0x80) break;  // the rest needs decoding
            // Equal so far and an ASCII byte here: this byte is the text's next code unit.
            if (char16_t(byte) != stored.meta[k]) return false;
            if (k + 1 == bytes.size()) return true;
        }
        if (bytes.empty()) return true;
    }
    return QAnyStringView::equal(storedText, QUtf8StringView(bytes.data(), qsizetype(bytes.size())));
}

constexpr std::uint32_t kNoSlot = ~std::uint32_t(0);

// The hashes and change signatures of the last merged answer, record by record in the answer's
// order, as the answer wrote them, and where each record's bookmark stands on the stored side.
// An answer that repeats them (the usual case: nothing or only signatures changed) is then
// matched record by record, in one pass, without sorting it or walking the store in hash order.
class LastAnswer {
public:
    enum : std::uint8_t { kHasHash = 1, kHashEscaped = 2, kHasMeta = 4, kMetaEscaped = 8, kMetaStored = 16 };
    struct Record {
        std::uint32_t slot;  // the bookmark's place on the stored side; none for a record not merged
        std::uint8_t hashSize;
        std::uint8_t metaSize;
        std::uint8_t flags;  // kMetaStored: the bookmark's signature is this record's
    };

    bool empty() const { return records_.empty(); }
    std::vector<Record>& records() { return records_; }

    // Notes the answer; places and metaStored are per record. Answers with very long hashes or
    // signatures are not kept.
    void record(const std::vector<PostRecord>& answer, const std::vector<std::uint32_t>& places,
                const std::vector<bool>& metaStored) {
        records_.clear();
        texts_.clear();
        std::size_t total = 0;
        for (const PostRecord& r : answer)
            total += (r.hash ? r.hash->bytes.size() : 0) + (r.meta ? r.meta->bytes.size() : 0);
        records_.reserve(answer.size());
        texts_.reserve(total);
        for (std::size_t k = 0; k < answer.size(); ++k) {
            const PostRecord& r = answer[k];
            Record entry{places[k], 0, 0, std::uint8_t(metaStored[k] ? kMetaStored : 0)};
            if (!note(r.hash, entry.hashSize, entry.flags, kHasHash, kHashEscaped) ||
                !note(r.meta, entry.metaSize, entry.flags, kHasMeta, kMetaEscaped)) {
                *this = LastAnswer();
                return;
            }
            records_.push_back(entry);
        }
    }

    // Goes through the answer beside the last one: false as soon as a record's hash is not the one
    // it had (the answer must then be merged in full). Otherwise calls check(k, slot) for every
    // merged record whose signature may have changed, and tells whether any signature is written
    // differently from last time.
    template <class Check>
    bool sameHashes(const std::vector<PostRecord>& answer, bool& metaTextsChanged, Check check) const {
        if (answer.size() != records_.size()) return false;
        const char* at = texts_.data();
        metaTextsChanged = false;
        for (std::size_t k = 0; k < answer.size(); ++k) {
            const Record& last = records_[k];
            if (!same(answer[k].hash, last.flags, kHasHash, kHashEscaped, last.hashSize, at)) return false;
            at += last.hashSize;
            const bool metaAsBefore = same(answer[k].meta, last.flags, kHasMeta, kMetaEscaped, last.metaSize, at);
            at += last.metaSize;
            metaTextsChanged = metaTextsChanged || !metaAsBefore;
            if (last.slot != kNoSlot && !(metaAsBefore && (last.flags & kMetaStored))) check(k, last.slot);
        }
        return true;
    }

private:
    bool note(const RecordText& text, std::uint8_t& size, std::uint8_t& flags, std::uint8_t has, std::uint8_t escaped) {
        if (!text) return true;
        if (text->bytes.size() > 255) return false;
        size = std::uint8_t(text->bytes.size());
        flags |= has | (text->escaped ? escaped : 0);
        texts_.append(text->bytes);
        return true;
    }
    static bool same(const RecordText& text, std::uint8_t flags, std::uint8_t has, std::uint8_t escaped,
                     std::uint8_t size, const char* at) {
        if (!text) return !(flags & has);
        if (!(flags & has) || text->escaped != bool(flags & escaped) || text->bytes.size() != size) return false;
        // Short texts: compared in words rather than by a call.
        const char* bytes = text->bytes.data();
        std::size_t k = 0;
        for (; k + 8 <= size; k += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, bytes + k, 8);
            std::memcpy(&b, at + k, 8);
            if (a != b) return false;
        }
        for (; k < size; ++k) {
            if (bytes[k] != at[k]) return false;
        }
        return true;
    }

    std::vector<Record> records_;
    std::string texts_;
};

// The stored side of the last merge, in hash order, and the answer it was merged from, for as
// long as nothing in the store changed since: the next merge then starts from it instead of
// sorting every stored bookmark again.
struct SortedStore {
    const ObjectStore* store = nullptr;
    quint64 mutations = 0;
    std::vector<StoredPost> sorted;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
    LastAnswer answer;
};

SortedStore& lastMerge() {
    static SortedStore sortedStore;  // main thread only, like the store
    return sortedStore;
}

// The merge of an answer whose hashes are those of the last merged one, record by record, into a
// store that did not change since: no bookmark is created or deleted, and the bookmarks whose
// signature changed are refilled in hash order, as the walk would. Nothing when the hashes differ.
std::optional<int> mergeAsBefore(SortedStore& kept, std::vector<PostRecord>& records) {
    std::vector<std::pair<std::uint32_t, std::size_t>> refills;  // slot, record
    bool metaTextsChanged = false;
    if (!kept.answer.sameHashes(records, metaTextsChanged,
                                [&](std::size_t k, std::uint32_t slot) { refills.emplace_back(slot, k); })) {
        return std::nullopt;
    }
    std::sort(refills.begin(), refills.end());
    int changeCount = 0;
    auto& last = kept.answer.records();
    for (const auto& [slot, k] : refills) {
        StoredPost& entry = kept.sorted[slot];
        if (!sameMeta(entry, records[k].meta)) {
            entry.post->fillWithDict(records[k]);
            ++changeCount;
            entry = storedEntry(entry.post);
        }
        if (sameMeta(entry, records[k].meta)) last[k].flags |= LastAnswer::kMetaStored;
        else last[k].flags &= std::uint8_t(~LastAnswer::kMetaStored);
    }
    if (metaTextsChanged) {
        std::vector<std::uint32_t> places(records.size());
        std::vector<bool> metaStored(records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            places[k] = last[k].slot;
            metaStored[k] = last[k].flags & LastAnswer::kMetaStored;
        }
        kept.answer.record(records, places, metaStored);
    }
    return changeCount;
}

}  // namespace

std::optional<int> PostMerge::mergeAll(ObjectStore& store, PostRecordList& list) {
    std::vector<PostRecord>& records = list.records();
    SortedStore& kept = lastMerge();
    const bool keptValid = kept.store == &store && kept.mutations == store.mutationCount();
    if (keptValid && !kept.answer.empty()) {
        if (const auto changeCount = mergeAsBefore(kept, records)) {
            list.release();
            const bool saved = store.saveAndWait();
            kept.mutations = store.mutationCount();
            if (!saved) return std::nullopt;
            return *changeCount;
        }
    }

    // R: the records with a hash, in hash order, each hash once.
    std::vector<QString> converted(records.size());
    std::vector<Received> order;
    order.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!records[k].hash) continue;
        const JsonText& hash = *records[k].hash;
        if (!hash.escaped && isAscii(hash.bytes)) {
            order.push_back({Prefix::of(Units::of(hash.bytes)), std::uint32_t(k), false});
        } else {
            converted[k] = hash.toQString();
            order.push_back({Prefix::of(Units::of(converted[k])), std::uint32_t(k), true});
        }
    }
    auto receivedHash = [&](const Received& entry) {
        return entry.converted ? Units::of(converted[entry.index]) : Units::of(records[entry.index].hash->bytes);
    };
    auto compareReceived = [&](const Received& a, const Received& b) {
        if (const int c = a.prefix.compare(b.prefix)) return c;
        return compareUnits(receivedHash(a), receivedHash(b));
    };
    // Equal hashes keep the answer's order: the first of them is the one taken.
    std::sort(order.begin(), order.end(), [&](const Received& a, const Received& b) {
        const int c = compareReceived(a, b);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](const Received& a, const Received& b) { return compareReceived(a, b) == 0; }),
                order.end());

    // L: the stored bookmarks with a hash, in the same order; those without one wait by URL.
    // The views point at the posts' own texts, which the walk does not change before it has passed
    // them (a refill comes after its comparison, and its entry is taken anew).
    std::vector<StoredPost> stored;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
    if (keptValid) {
        stored = std::move(kept.sorted);
        unhashedByUrl = std::move(kept.unhashedByUrl);
    } else {
        const auto all = Post::all(store);
        stored.reserve(all.size());
        // The walk over every stored bookmark waits on memory: fetch a few bookmarks ahead, the
        // object first, then its hash slot, then the hash's characters and its signature.
        const std::size_t count = all.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + 12 < count) __builtin_prefetch(all[k + 12].get());
            if (k + 8 < count) {
                __builtin_prefetch(all[k + 8]->valueAddress(Post::kPostHash));
                __builtin_prefetch(all[k + 8]->valueAddress(Post::kPostMeta));
            }
            if (k + 4 < count) {
                if (const QString* hash = all[k + 4]->textPointer(Post::kPostHash))
                    __builtin_prefetch(hash->constData());
            }
            const auto& post = all[k];
            if (post->textPointer(Post::kPostHash)) {
                stored.push_back(storedEntry(post.get()));
            } else if (const QString* url = post->textPointer(Post::kUrl); url && !unhashedByUrl.contains(*url)) {
                unhashedByUrl.insert(*url, post);
            }
        }
        std::stable_sort(stored.begin(), stored.end(),
                         [](const StoredPost& a, const StoredPost& b) { return compareStored(a, b) < 0; });
    }
    kept = SortedStore{};
    // The stored side after this merge, in hash order. While the walk changes nothing it is the
    // stored side itself; it is written out from the first change on.
    std::vector<StoredPost> next;
    bool unchanged = true;
    auto diverge = [&](std::size_t passed) {
        if (!unchanged) return;
        unchanged = false;
        next.reserve(std::max(stored.size(), order.size()));
        next.assign(stored.begin(), stored.begin() + std::ptrdiff_t(passed));
    };
    // For the next merge: each merged record's place on the stored side after this one, and
    // whether its bookmark's signature is the record's.
    std::vector<std::uint32_t> places(records.size(), kNoSlot);
    std::vector<bool> metaStored(records.size());
    auto placed = [&](std::size_t k, const StoredPost& entry, std::size_t slot, bool metaIsStored) {
        places[k] = std::uint32_t(slot);
        metaStored[k] = metaIsStored || sameMeta(entry, records[k].meta);
    };

    const auto user = User::first(store);
    int changeCount = 0;
    auto create = [&](std::size_t k) {
        const PostRecord& record = records[k];
        std::shared_ptr<Post> post;
        if (record.href && !unhashedByUrl.isEmpty()) post = unhashedByUrl.take(record.href->toQString());
        if (!post) {
            post = Post::insert(store);
            post->setUser(user.get());
        }
        post->fillWithDict(record);
        ++changeCount;
        next.push_back(storedEntry(post.get()));
        placed(k, next.back(), next.size() - 1, false);
        // Nothing reads the file before this merge's save: the new rows are written meanwhile.
        store.writeAhead();
    };

    std::vector<Post*> gone;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < stored.size() && j < order.size()) {
        const Received& received = order[j];
        const PostRecord& record = records[received.index];
        int c = stored[i].prefix.compare(received.prefix);
        if (c == 0) c = compareUnits(stored[i].hashUnits(), receivedHash(received));
        if (c > 0) {
            diverge(i);
            create(received.index);
            ++j;
        } else if (c < 0) {
            diverge(i);
            gone.push_back(stored[i].post);
            ++i;
        } else {
            Post& post = *stored[i].post;
            if (!sameMeta(stored[i], record.meta)) {
                diverge(i);
                post.fillWithDict(record);
                ++changeCount;
                next.push_back(storedEntry(&post));
                placed(received.index, next.back(), next.size() - 1, false);
            } else if (!unchanged) {
                next.push_back(stored[i]);
                placed(received.index, next.back(), next.size() - 1, true);
            } else {
                placed(received.index, stored[i], i, true);
            }
            ++i;
            ++j;
        }
    }
    if (j < order.size()) diverge(i);
    for (; j < order.size(); ++j) create(order[j].index);
    if (i < stored.size()) diverge(i);
    for (; i < stored.size(); ++i) gone.push_back(stored[i].post);
    if (unchanged) next = std::move(stored);

    for (Post* post : gone) store.deleteRecord(post);
    // Freed, not only emptied, before the next merge's notes are made.
    stored = {};
    order = {};
    converted = {};
    gone = {};
    LastAnswer answer;
    answer.record(records, places, metaStored);
    places = {};
    metaStored = {};
    list.release();
    // A failed save leaves the merged bookmarks pending in memory, where the kept order still
    // describes them; the next save writes them.
    const bool saved = store.saveAndWait();
    kept = SortedStore{&store, store.mutationCount(), std::move(next), std::move(unhashedByUrl), std::move(answer)};
    if (!saved) return std::nullopt;
    return changeCount;
}

bool PostMerge::reread(ObjectStore& store, const std::vector<PostRecord>& records) {
    for (const PostRecord& record : records) {
        if (!record.href) continue;
        auto post = Post::findByUrl(store, record.href->toQString());
        if (!post) {
            post = Post::insert(store);
            post->setUser(User::first(store).get());
        }
        post->fillWithDict(record);
    }
    return store.saveAndWait();
}

bool PostMerge::remove(ObjectStore& store, const QString& url) {
    if (auto post = Post::findByUrl(store, url)) store.deleteRecord(post.get());
    return store.saveAndWait();
}

}  // namespace corvat
