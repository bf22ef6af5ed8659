/*
 * Fills a draft from a stored bookmark, reducing its tags to their titles.
 */
#include "store/PostDraft.h"

#include "store/Entities.h"

namespace corvat {

PostDraft PostDraft::fromPost(const Post& post) {
    PostDraft draft;
    draft.url = post.url();
    draft.title = post.title();
    draft.desc = post.desc();
    // A tag without a title still adds an entry, an empty one.
    for (const Tag* tag : post.tags()) draft.tags.append(tag->title().value_or(QString()));
    draft.shared = post.shared();
    draft.toread = post.toread();
    draft.createdTime = post.createdTime();
    return draft;
}

}  // namespace corvat
