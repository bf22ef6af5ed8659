#pragma once

#include "support/store/StoreTestContext.h"

#include "store/Entities.h"

#include "platform/ObjectStore.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace corvat::test {

// A real store file in a temporary folder with one account, behind a context whose clients reach
// nothing, and a short way to add bookmarks.
struct ListTestStore : StoreTestContext {
    ListTestStore()
        : StoreTestContext(QUrl(QStringLiteral("http://127.0.0.1:9/v1/")), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                           QStringLiteral("https://github.com"), false) {
        user = User::insert(*store);
        user->setName(QStringLiteral("tester"));
    }

    std::shared_ptr<Tag> tag(const QString& title) {
        if (auto found = Tag::findByTitle(*store, title)) return found;
        auto made = Tag::insert(*store);
        made->setTitle(title);
        made->setUser(user.get());
        return made;
    }

    std::shared_ptr<Post> post(std::optional<QString> title, std::optional<double> time, const QStringList& tags = {},
                               const QString& url = QStringLiteral("https://example.com/")) {
        auto made = Post::insert(*store);
        made->setTitle(std::move(title));
        made->setCreatedTime(time);
        made->setUrl(url);
        made->setUser(user.get());
        for (const QString& title : tags) made->addTagsObject(tag(title).get());
        return made;
    }
};

}  // namespace corvat::test
