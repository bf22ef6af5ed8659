#pragma once

#include "platform/EntityModel.h"
#include "platform/ManagedObject.h"

#include <memory>

namespace corvat::test {

// A small model for the object store tests: bookmarks carrying tags, both owned by a user.
struct StoreTestModel {
    enum Entity { Post, Tag, User };
    enum PostAttribute { PostUrl, PostTitle, PostExtended, PostCreatedTime, PostIsRepo };
    enum PostRelationship { PostTags, PostUser };
    enum TagAttribute { TagTitle };
    enum TagRelationship { TagPosts, TagUser };
    enum UserAttribute { UserName };
    enum UserRelationship { UserPosts, UserTags };

    static EntityModel make(int version = 2) {
        const auto plain = [] { return std::make_shared<ManagedObject>(); };
        EntityModel model;
        model.version = version;
        model.entities = {
            {"Post",
             {{"url", AttributeType::Text, {}},
              {"title", AttributeType::Text, {}},
              {"extended", AttributeType::Text, QString("")},
              {"createdTime", AttributeType::Double, {}},
              {"isRepo", AttributeType::Bool, true}},
             {{"tags", "Tag", "posts", true, DeleteRule::Nullify, "PostTag"},
              {"user", "User", "posts", false, DeleteRule::Nullify, ""}},
             plain},
            {"Tag",
             {{"title", AttributeType::Text, {}}},
             {{"posts", "Post", "tags", true, DeleteRule::Nullify, ""},
              {"user", "User", "tags", false, DeleteRule::Nullify, ""}},
             plain},
            {"User",
             {{"name", AttributeType::Text, {}}},
             {{"posts", "Post", "user", true, DeleteRule::Cascade, ""},
              {"tags", "Tag", "user", true, DeleteRule::Cascade, ""}},
             plain},
        };
        return model;
    }
};

}  // namespace corvat::test
