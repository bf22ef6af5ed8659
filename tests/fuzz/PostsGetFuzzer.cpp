// posts/get read and its bookmarks read into a store: every record with an address ends up as the
// stored bookmark of that address.
#include "FuzzStore.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/ServiceAnswer.h"

#include "platform/Json.h"

using namespace corvat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ObjectStore& store = fuzz::sharedStore();
    fuzz::keepSmall(store);
    const auto answer = Json::parse(fuzz::body(data, size));
    if (!answer) return 0;
    (void)answer->text("date");
    const auto records = ServiceAnswer::posts(*answer);
    if (!records) return 0;
    fuzz::check(PostMerge::reread(store, *records), "the store saves");
    for (const PostRecord& record : *records) {
        if (!record.href) continue;
        const auto post = Post::findByUrl(store, record.href->toQString());
        fuzz::check(post && post->url() == record.href->toQString(), "a record's bookmark is stored under its address");
    }
    return 0;
}
