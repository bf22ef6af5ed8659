#include "store/PostMerge.h"

#include "store/Entities.h"
#include "store/PostRecord.h"

#include <QAnyStringView>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace corvat {

namespace {

// One comparison for both sorts and the walk: UTF-16 code-unit order, case-sensitive. The first
// eight code units are packed into a key, so most comparisons of hashes are two integer compares.
// A received hash in plain ASCII (the service's are hexadecimal) is compared as its bytes, which
// are its code units; any other is converted first.
struct HashKey {
    const QString* text = nullptr;  // a stored hash, or a converted received one
    std::string_view ascii;         // a received hash in plain ASCII
    quint64 high = 0;
    quint64 low = 0;

    explicit HashKey(const QString* hash) : text(hash) {
        const auto* units = reinterpret_cast<const char16_t*>(hash->constData());
        pack(hash->size(), [&](qsizetype k) { return quint64(units[k]); });
    }
    explicit HashKey(std::string_view hash) : ascii(hash) {
        pack(qsizetype(hash.size()), [&](qsizetype k) { return quint64(static_cast<unsigned char>(hash[std::size_t(k)])); });
    }
    std::size_t size() const { return text ? std::size_t(text->size()) : ascii.size(); }
    char16_t at(std::size_t k) const {
        return text ? char16_t(text->constData()[k].unicode()) : char16_t(static_cast<unsigned char>(ascii[k]));
    }

private:
    template <class Unit>
    void pack(qsizetype size, Unit unit) {
        const qsizetype n = std::min<qsizetype>(size, 8);
        for (qsizetype k = 0; k < n; ++k) {
            if (k < 4) high |= unit(k) << (48 - 16 * k);
            else low |= unit(k) << (48 - 16 * (k - 4));
        }
    }
};

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

int compareHashes(const HashKey& a, const HashKey& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 8; k < n; ++k) {
        const char16_t x = a.at(k);
        const char16_t y = b.at(k);
        if (x != y) return x < y ? -1 : 1;
    }
    // Equal keys mean equal first eight units; then the shorter text comes first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A stored bookmark as the walk sees it: its hash key and a view of its change signature, taken
// while its object was at hand, so that the walk in hash order does not go back to the objects.
struct StoredPost {
    HashKey key;
    Post* post;
    std::optional<QStringView> meta;
};

bool sameMeta(const std::optional<QStringView>& stored, const std::optional<JsonText>& received) {
    if (!stored || !received) return false;  // a bookmark without a signature counts as changed
    if (received->escaped) return *stored == received->toQString();
    return QAnyStringView::equal(*stored, QUtf8StringView(received->bytes.data(), qsizetype(received->bytes.size())));
}

StoredPost storedEntry(Post* post) {
    const QString* meta = post->textPointer(Post::kPostMeta);
    return {HashKey(post->textPointer(Post::kPostHash)), post, meta ? std::optional<QStringView>(*meta) : std::nullopt};
}

// The stored side of the last merge, in hash order, for as long as nothing in the store changed
// since: the next merge then starts from it instead of sorting every stored bookmark again.
struct SortedStore {
    const ObjectStore* store = nullptr;
    quint64 mutations = 0;
    std::vector<StoredPost> sorted;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
};

SortedStore& lastMerge() {
    static SortedStore sortedStore;  // main thread only, like the store
    return sortedStore;
}

}  // namespace

int PostMerge::mergeAll(ObjectStore& store, PostRecordList& list) {
    std::vector<PostRecord>& records = list.records();
    // R: the records with a hash, in hash order, each hash once.
    std::vector<QString> converted(records.size());
    std::vector<std::pair<HashKey, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!records[k].hash) continue;
        const JsonText& hash = *records[k].hash;
        if (!hash.escaped && isAscii(hash.bytes)) {
            order.emplace_back(HashKey(hash.bytes), k);
        } else {
            converted[k] = hash.toQString();
            order.emplace_back(HashKey(&converted[k]), k);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return compareHashes(a.first, b.first) < 0; });
    order.erase(std::unique(order.begin(), order.end(),
                            [](const auto& a, const auto& b) { return compareHashes(a.first, b.first) == 0; }),
                order.end());

    // L: the stored bookmarks with a hash, in the same order; those without one wait by URL.
    // The keys and views point at the posts' own texts, which the walk does not change before it
    // has passed them (a refill comes after its comparison, and its entry is taken anew).
    std::vector<StoredPost> stored;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
    SortedStore& kept = lastMerge();
    if (kept.store == &store && kept.mutations == store.mutationCount()) {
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
                if (const QString* hash = all[k + 4]->textPointer(Post::kPostHash)) __builtin_prefetch(hash->constData());
            }
            const auto& post = all[k];
            if (post->textPointer(Post::kPostHash)) {
                stored.push_back(storedEntry(post.get()));
            } else if (const QString* url = post->textPointer(Post::kUrl); url && !unhashedByUrl.contains(*url)) {
                unhashedByUrl.insert(*url, post);
            }
        }
        std::stable_sort(stored.begin(), stored.end(),
                         [](const StoredPost& a, const StoredPost& b) { return compareHashes(a.key, b.key) < 0; });
    }
    kept = SortedStore{};
    // The stored side after this merge, built in hash order as the walk goes.
    std::vector<StoredPost> next;
    next.reserve(std::max(stored.size(), order.size()));

    const auto user = User::first(store);
    int changeCount = 0;
    auto create = [&](const PostRecord& record) {
        std::shared_ptr<Post> post;
        if (record.href && !unhashedByUrl.isEmpty()) post = unhashedByUrl.take(record.href->toQString());
        if (!post) {
            post = Post::insert(store);
            post->setUser(user.get());
        }
        post->fillWithDict(record);
        ++changeCount;
        next.push_back(storedEntry(post.get()));
    };

    std::vector<Post*> gone;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < stored.size() && j < order.size()) {
        const PostRecord& record = records[order[j].second];
        const int c = compareHashes(stored[i].key, order[j].first);
        if (c > 0) {
            create(record);
            ++j;
        } else if (c < 0) {
            gone.push_back(stored[i].post);
            ++i;
        } else {
            if (i + 8 < stored.size() && stored[i + 8].meta) __builtin_prefetch(stored[i + 8].meta->data());
            Post& post = *stored[i].post;
            if (!sameMeta(stored[i].meta, record.meta)) {
                post.fillWithDict(record);
                ++changeCount;
                next.push_back(storedEntry(&post));
            } else {
                next.push_back(stored[i]);
            }
            ++i;
            ++j;
        }
    }
    for (; j < order.size(); ++j) create(records[order[j].second]);
    for (; i < stored.size(); ++i) gone.push_back(stored[i].post);

    for (Post* post : gone) store.deleteRecord(post);
    stored.clear();
    order.clear();
    converted.clear();
    list.release();
    store.saveAndWait();
    kept = SortedStore{&store, store.mutationCount(), std::move(next), std::move(unhashedByUrl)};
    return changeCount;
}

void PostMerge::reread(ObjectStore& store, const std::vector<PostRecord>& records) {
    for (const PostRecord& record : records) {
        if (!record.href) continue;
        auto post = Post::findByUrl(store, record.href->toQString());
        if (!post) {
            post = Post::insert(store);
            post->setUser(User::first(store).get());
        }
        post->fillWithDict(record);
    }
    store.saveAndWait();
}

void PostMerge::remove(ObjectStore& store, const QString& url) {
    if (auto post = Post::findByUrl(store, url)) store.deleteRecord(post.get());
    store.saveAndWait();
}

}  // namespace corvat
