#pragma once

#include "store/Entities.h"

#include "platform/ObjectStore.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace corvat::test {

// A real store file in a temporary folder with one account, and a short way to add bookmarks.
struct ListTestStore {
    QTemporaryDir dir;
    std::unique_ptr<ObjectStore> store = std::make_unique<ObjectStore>(corvatModel());
    std::shared_ptr<User> user;

    ListTestStore() {
        store->setUpStore(dir.filePath(QStringLiteral("Corvat.sqlite")));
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
