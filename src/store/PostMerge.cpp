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

// One order for both sorts and the walk: UTF-16 code-unit order, case-sensitive. Two hashes held
// as digests are compared as their bytes, which is that order; otherwise the texts are: a hash in
// plain ASCII (a digest spelled out, a received hash) as its bytes, which are its code units, any
// other converted first.
struct Units {
    const char16_t* wide = nullptr;  // a stored hash held as text, or a converted received one
    const char* narrow = nullptr;    // a hash in plain ASCII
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

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// A hash or signature held as its digest, spelled out for a comparison with a text.
Units spelled(const HexDigest& digest, char* digits) {
    digest.write(digits);
    return Units::of(std::string_view(digits, HexDigest::kTextSize));
}

int compareDigests(const HexDigest& a, const HexDigest& b) {
    const auto order = a <=> b;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A received record in the sort: its hash's digest when the hash is 32 lowercase hex digits (the
// service's are), and its place in the answer. Kept small, so that sorting a large answer moves
// little; a hash of another form is looked up as text.
struct Received {
    enum : std::uint8_t { kCompact, kNarrow, kConverted };
    HexDigest digest;
    std::uint32_t index;
    std::uint8_t form;
};

// A stored bookmark as the walk sees it: its hash and change signature as digests where the post
// holds them so, taken while its object was at hand, so that the walk in hash order does not go
// back to the objects. A hash or signature held as text is read from the post when needed.
struct StoredPost {
    enum : std::uint8_t { kHashCompact = 1, kMetaCompact = 2 };
    HexDigest hash;
    HexDigest meta;
    Post* post;
    std::uint8_t flags;

    Units hashUnits(char* digits) const {
        if (flags & kHashCompact) return spelled(hash, digits);
        return Units::of(*post->textPointer(Post::kPostHash));
    }
};

StoredPost storedEntry(Post* post) {
    StoredPost entry{{}, {}, post, 0};
    if (const auto* hash = std::get_if<HexDigest>(&post->value(Post::kPostHash))) {
        entry.hash = *hash;
        entry.flags |= StoredPost::kHashCompact;
    }
    if (const auto* meta = std::get_if<HexDigest>(&post->value(Post::kPostMeta))) {
        entry.meta = *meta;
        entry.flags |= StoredPost::kMetaCompact;
    }
    return entry;
}

int compareStored(const StoredPost& a, const StoredPost& b) {
    if (a.flags & b.flags & StoredPost::kHashCompact) return compareDigests(a.hash, b.hash);
    char x[HexDigest::kTextSize], y[HexDigest::kTextSize];
    return compareUnits(a.hashUnits(x), b.hashUnits(y));
}

// Whether the stored signature is the received one. A digest equals only a text of the same 32
// digits, which in the answer's bytes are those digits themselves unless escaped; a signature held
// as text is compared as it stands when the service's plain ASCII, else through the conversion.
bool sameMeta(const StoredPost& stored, const RecordText& received) {
    if (!received) return false;
    if (stored.flags & StoredPost::kMetaCompact) {
        const JsonText text = *received;
        if (!text.escaped) return stored.meta.spelledBy(text.bytes);
        const QString converted = text.toQString();
        const auto digest = HexDigest::fromText(QStringView(converted));
        return digest && *digest == stored.meta;
    }
    const QString* meta = stored.post->textPointer(Post::kPostMeta);
    if (!meta) return false;  // a bookmark without a signature counts as changed
    const QStringView storedText(*meta);
    const auto* units = reinterpret_cast<const char16_t*>(meta->constData());
    if (received->escaped) return storedText == received->toQString();
    const std::string_view bytes = received->bytes;
    if (bytes.size() == std::size_t(meta->size())) {
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto byte = static_cast<unsigned char>(bytes[k]);
            if (byte >= 0x80) break;  // the rest needs decoding
            // Equal so far and an ASCII byte here: this byte is the text's next code unit.
            if (char16_t(byte) != units[k]) return false;
            if (k + 1 == bytes.size()) return true;
        }
        if (bytes.empty()) return true;
    }
    return QAnyStringView::equal(storedText, QUtf8StringView(bytes.data(), qsizetype(bytes.size())));
}

constexpr std::uint32_t kNoSlot = ~std::uint32_t(0);

// The hashes and change signatures of the last merged answer, record by record in the answer's
// order, as the answer wrote them (32 lowercase hex digits as their 16 bytes), and where each record's bookmark stands
// on the stored side. An answer that repeats them (the usual case: nothing or only signatures changed) is then matched
// record by record, in one pass, without sorting it or walking the store in hash order.
class LastAnswer {
public:
    enum : std::uint8_t {
        kHasHash = 1,
        kHashEscaped = 2,
        kHasMeta = 4,
        kMetaEscaped = 8,
        kMetaStored = 16,
        kHashCompact = 32,
        kMetaCompact = 64
    };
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
            if (!note(r.hash, entry.hashSize, entry.flags, kHasHash, kHashEscaped, kHashCompact) ||
                !note(r.meta, entry.metaSize, entry.flags, kHasMeta, kMetaEscaped, kMetaCompact)) {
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
            if (!same(answer[k].hash, last.flags, kHasHash, kHashEscaped, kHashCompact, last.hashSize, at))
                return false;
            at += last.hashSize;
            const bool metaAsBefore =
                same(answer[k].meta, last.flags, kHasMeta, kMetaEscaped, kMetaCompact, last.metaSize, at);
            at += last.metaSize;
            metaTextsChanged = metaTextsChanged || !metaAsBefore;
            if (last.slot != kNoSlot && !(metaAsBefore && (last.flags & kMetaStored))) check(k, last.slot);
        }
        return true;
    }

private:
    bool note(const RecordText& text, std::uint8_t& size, std::uint8_t& flags, std::uint8_t has, std::uint8_t escaped,
              std::uint8_t compact) {
        if (!text) return true;
        if (!text->escaped) {
            if (const auto digest = HexDigest::fromText(text->bytes)) {
                size = kDigestSize;
                flags |= has | compact;
                char bytes[kDigestSize];
                std::memcpy(bytes, &digest->high, 8);
                std::memcpy(bytes + 8, &digest->low, 8);
                texts_.append(bytes, kDigestSize);
                return true;
            }
        }
        if (text->bytes.size() > 255) return false;
        size = std::uint8_t(text->bytes.size());
        flags |= has | (text->escaped ? escaped : 0);
        texts_.append(text->bytes);
        return true;
    }
    static bool same(const RecordText& text, std::uint8_t flags, std::uint8_t has, std::uint8_t escaped,
                     std::uint8_t compact, std::uint8_t size, const char* at) {
        if (!text) return !(flags & has);
        if (flags & compact) {
            // Noted unescaped; the same text written otherwise counts as another, as it would below.
            if (text->escaped) return false;
            HexDigest digest;
            std::memcpy(&digest.high, at, 8);
            std::memcpy(&digest.low, at + 8, 8);
            return digest.spelledBy(text->bytes);
        }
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

    static constexpr std::size_t kDigestSize = 16;

    std::vector<Record> records_;
    std::string texts_;
};

// The stored side of the last merge, its bookmarks in hash order, and the answer it was merged
// from, for as long as nothing in the store changed since: the next merge then starts from it
// instead of sorting every stored bookmark again. Only the bookmarks are kept: their hashes and
// signatures are read again in one pass when needed.
struct SortedStore {
    const ObjectStore* store = nullptr;
    quint64 mutations = 0;
    std::vector<Post*> sorted;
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
        StoredPost entry = storedEntry(kept.sorted[slot]);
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
        if (hash.escaped || !isAscii(hash.bytes)) {
            converted[k] = hash.toQString();
            order.push_back({{}, std::uint32_t(k), Received::kConverted});
        } else if (const auto digest = HexDigest::fromText(hash.bytes)) {
            order.push_back({*digest, std::uint32_t(k), Received::kCompact});
        } else {
            order.push_back({{}, std::uint32_t(k), Received::kNarrow});
        }
    }
    auto receivedHash = [&](const Received& entry, char* digits) {
        switch (entry.form) {
        case Received::kCompact: return spelled(entry.digest, digits);
        case Received::kConverted: return Units::of(converted[entry.index]);
        default: return Units::of(records[entry.index].hash->bytes);
        }
    };
    auto compareReceived = [&](const Received& a, const Received& b) {
        if (a.form == Received::kCompact && b.form == Received::kCompact) return compareDigests(a.digest, b.digest);
        char x[HexDigest::kTextSize], y[HexDigest::kTextSize];
        return compareUnits(receivedHash(a, x), receivedHash(b, y));
    };
    // The stored hash against the received one.
    auto compareSides = [&](const StoredPost& a, const Received& b) {
        if ((a.flags & StoredPost::kHashCompact) && b.form == Received::kCompact)
            return compareDigests(a.hash, b.digest);
        char x[HexDigest::kTextSize], y[HexDigest::kTextSize];
        return compareUnits(a.hashUnits(x), receivedHash(b, y));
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
    // A hash or signature held as text is read from the post, which the walk does not change before
    // it has passed it (a refill comes after its comparison, and its entry is taken anew).
    std::vector<StoredPost> stored;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
    if (keptValid) {
        const std::vector<Post*> sorted = std::move(kept.sorted);
        unhashedByUrl = std::move(kept.unhashedByUrl);
        stored.reserve(sorted.size());
        const std::size_t count = sorted.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + 8 < count) __builtin_prefetch(sorted[k + 8]);
            if (k + 4 < count) __builtin_prefetch(sorted[k + 4]->valueAddress(Post::kPostHash));
            stored.push_back(storedEntry(sorted[k]));
        }
    } else {
        const auto all = Post::all(store);
        stored.reserve(all.size());
        // The walk over every stored bookmark waits on memory: fetch a few bookmarks ahead, the
        // object first, then its hash and signature slots (which hold the digests).
        const std::size_t count = all.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + 12 < count) __builtin_prefetch(all[k + 12].get());
            if (k + 6 < count) {
                __builtin_prefetch(all[k + 6]->valueAddress(Post::kPostHash));
                __builtin_prefetch(all[k + 6]->valueAddress(Post::kPostMeta));
            }
            const auto& post = all[k];
            if (post->hasText(Post::kPostHash)) {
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
    std::vector<Post*> next;
    bool unchanged = true;
    auto diverge = [&](std::size_t passed) {
        if (!unchanged) return;
        unchanged = false;
        next.reserve(std::max(stored.size(), order.size()));
        for (std::size_t k = 0; k < passed; ++k) next.push_back(stored[k].post);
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
    TagsByTitle tags;
    int changeCount = 0;
    auto create = [&](std::size_t k) {
        const PostRecord& record = records[k];
        std::shared_ptr<Post> post;
        if (record.href && !unhashedByUrl.isEmpty()) post = unhashedByUrl.take(record.href->toQString());
        if (!post) {
            post = Post::insert(store);
            post->setUser(user.get());
        }
        post->fillWithDict(record, &tags);
        ++changeCount;
        next.push_back(post.get());
        placed(k, storedEntry(post.get()), next.size() - 1, false);
        // Nothing reads the file before this merge's save: the new rows are written meanwhile.
        store.writeAhead();
    };

    std::vector<Post*> gone;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < stored.size() && j < order.size()) {
        const Received& received = order[j];
        const PostRecord& record = records[received.index];
        const int c = compareSides(stored[i], received);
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
                post.fillWithDict(record, &tags);
                ++changeCount;
                next.push_back(&post);
                placed(received.index, storedEntry(&post), next.size() - 1, false);
            } else if (!unchanged) {
                next.push_back(&post);
                placed(received.index, stored[i], next.size() - 1, true);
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
    if (unchanged) {
        next.reserve(stored.size());
        for (const StoredPost& entry : stored) next.push_back(entry.post);
    }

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
