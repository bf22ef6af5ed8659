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

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// One comparison for both sorts and the walk: UTF-16 code-unit order, case-sensitive.
int compareHashes(const QString& a, const QString& b) {
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.utf16()), std::size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.utf16()), std::size_t(b.size()));
    return x.compare(y);
}

bool sameMeta(const std::optional<QString>& stored, const std::optional<std::string_view>& received) {
    if (!stored || !received) return false;  // a bookmark without a signature counts as changed
    return QAnyStringView::equal(QStringView(*stored), QUtf8StringView(received->data(), qsizetype(received->size())));
}

}  // namespace

int PostMerge::mergeAll(ObjectStore& store, std::vector<PostRecord>& records) {
    // R: the records with a hash, in hash order, each hash once.
    std::vector<QString> hashes(records.size());
    std::vector<std::size_t> order;
    order.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!records[k].hash) continue;
        hashes[k] = toQString(*records[k].hash);
        order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compareHashes(hashes[a], hashes[b]) < 0; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) { return hashes[a] == hashes[b]; }),
                order.end());

    // L: the stored bookmarks with a hash, in the same order; those without one wait by URL.
    std::vector<std::pair<QString, std::shared_ptr<Post>>> stored;
    QHash<QString, std::shared_ptr<Post>> unhashedByUrl;
    for (auto& post : Post::all(store)) {
        if (auto hash = post->postHash()) {
            stored.emplace_back(std::move(*hash), std::move(post));
        } else if (auto url = post->url(); url && !unhashedByUrl.contains(*url)) {
            unhashedByUrl.insert(*url, std::move(post));
        }
    }
    std::stable_sort(stored.begin(), stored.end(),
                     [](const auto& a, const auto& b) { return compareHashes(a.first, b.first) < 0; });

    const auto user = User::first(store);
    int changeCount = 0;
    auto create = [&](const PostRecord& record) {
        std::shared_ptr<Post> post;
        if (record.href && !unhashedByUrl.isEmpty()) post = unhashedByUrl.take(toQString(*record.href));
        if (!post) {
            post = Post::insert(store);
            post->setUser(user.get());
        }
        post->fillWithDict(record);
        ++changeCount;
    };

    std::vector<Post*> gone;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < stored.size() && j < order.size()) {
        const PostRecord& record = records[order[j]];
        const int c = compareHashes(stored[i].first, hashes[order[j]]);
        if (c > 0) {
            create(record);
            ++j;
        } else if (c < 0) {
            gone.push_back(stored[i].second.get());
            ++i;
        } else {
            Post& post = *stored[i].second;
            if (!sameMeta(post.postMeta(), record.meta)) {
                post.fillWithDict(record);
                ++changeCount;
            }
            ++i;
            ++j;
        }
    }
    for (; j < order.size(); ++j) create(records[order[j]]);
    for (; i < stored.size(); ++i) gone.push_back(stored[i].second.get());

    for (Post* post : gone) store.deleteRecord(post);
    store.saveAndWait();
    return changeCount;
}

void PostMerge::reread(ObjectStore& store, const std::vector<PostRecord>& records) {
    for (const PostRecord& record : records) {
        if (!record.href) continue;
        auto post = Post::findByUrl(store, toQString(*record.href));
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
