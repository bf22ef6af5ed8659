/*
 * Answers the list's two questions without any cache. A keyword is turned into a set of bookmark
 * ids, and that set can then be handed to the row computation, which walks the sorted bookmarks
 * once and drops those that fail the base request, the tags or the search. Both parts read the
 * store afresh, so a set from an earlier call may be older than the rows it narrows.
 */
#include "listwindow/PlainPostScan.h"

#include "listwindow/WordTokenizer.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

namespace corvat {

// Tokens widen the result: a bookmark is found when its own title or the title of one of its tags
// contains at least one token. An empty keyword finds every bookmark, while one that yields only
// blank tokens finds none.
QSet<qint64> PlainPostScan::search(const ObjectStore& store, const QString& keyword) {
    QSet<qint64> found;
    if (keyword.isEmpty()) {
        for (const auto& post : store.fetchAllSorted(kPostEntity, Post::kCreatedTime, false))
            found.insert(post->objectId());
        return found;
    }
    for (const QString& typed : WordTokenizer::arrayWithWordTokenize(keyword)) {
        if (StringHelpers::trim(typed).isEmpty()) continue;
        // Texts in different normal forms are the same text.
        const QString token = typed.normalized(QString::NormalizationForm_C);
        const auto titleContains = [&token](const ManagedObject& object, int attribute) {
            const QString* title = object.textPointer(attribute);
            return title && title->normalized(QString::NormalizationForm_C).contains(token, Qt::CaseInsensitive);
        };
        for (const auto& tag : store.fetchAllMatching(
                 kTagEntity, [&](const ManagedObject& o) { return titleContains(o, Tag::kTitle); })) {
            for (const ManagedObject* post : tag->toMany(Tag::kPosts)) found.insert(post->objectId());
        }
        for (const auto& post : store.fetchAllMatching(
                 kPostEntity, [&](const ManagedObject& o) { return titleContains(o, Post::kTitle); })) {
            found.insert(post->objectId());
        }
    }
    return found;
}

// A null found means that no search narrows the rows; an empty set leaves no row at all.
std::vector<qint64> PlainPostScan::rows(const ObjectStore& store, PostSearchIndex::BaseRequest base,
                                        const QStringList& filterKeys, const QSet<qint64>* found) {
    const QSet<QString> titles(filterKeys.begin(), filterKeys.end());
    // Titles are compared exactly here, unlike in the search. A key that no stored tag has as its
    // title adds nothing to chosen and so does not narrow the rows.
    const auto chosen = store.fetchAllMatching(kTagEntity, [&](const ManagedObject& tag) {
        const QString* title = tag.textPointer(Tag::kTitle);
        return title && titles.contains(*title);
    });
    std::vector<qint64> rows;
    for (const auto& post : store.fetchAllSorted(kPostEntity, Post::kCreatedTime, false)) {
        const ObjectSet& tags = post->toMany(Post::kTags);
        if (base == PostSearchIndex::BaseRequest::PostsWithoutTags && !tags.empty()) continue;
        bool carriesAll = true;
        for (const auto& tag : chosen) carriesAll = carriesAll && tags.contains(tag.get());
        if (!carriesAll || (found && !found->contains(post->objectId()))) continue;
        rows.push_back(post->objectId());
    }
    return rows;
}

}  // namespace corvat
