/*
 * Supplies the model that store tests share: three entities whose relationships cover many-to-many
 * and one-to-many. Tests name entities, attributes and relationships by enum values, which serve
 * as positions in the lists that make() fills. Each call builds a new model, so a test may change
 * its own without touching another's.
 */
#pragma once

#include "platform/EntityModel.h"
#include "platform/ManagedObject.h"

#include <memory>

namespace corvat::test {

// A small model for the object store tests: bookmarks carrying tags, both owned by a user.
struct StoreTestModel {
    // The order of each enum must match the order of its list in make(). PostUser is 1, for
    // example, so it means the second relationship of entities[0]; a new entry has to go in at the
    // same place in both.
    enum Entity { Post, Tag, User };
    enum PostAttribute { PostUrl, PostTitle, PostExtended, PostCreatedTime, PostIsRepo };
    enum PostRelationship { PostTags, PostUser };
    enum TagAttribute { TagTitle };
    enum TagRelationship { TagPosts, TagUser };
    enum UserAttribute { UserName };
    enum UserRelationship { UserPosts, UserTags };

    // A test can ask for another version with the same entities; the schema test relies on the
    // default of 2.
    static EntityModel make(int version = 2) {
        const auto plain = [] { return std::make_shared<ManagedObject>(); };
        EntityModel model;
        model.version = version;
        // The two sides of a relationship must name each other as inverse, as Post.tags and
        // Tag.posts do, and only Post.tags names the link table. Cascade stands on the user's side
        // alone.
        model.entities = {
            {QStringLiteral("Post"),
             {{QStringLiteral("url"), AttributeType::Text, {}},
              {QStringLiteral("title"), AttributeType::Text, {}},
              {QStringLiteral("extended"), AttributeType::Text, QStringLiteral("")},
              {QStringLiteral("createdTime"), AttributeType::Double, {}},
              {QStringLiteral("isRepo"), AttributeType::Bool, true}},
             {{QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("posts"), true, DeleteRule::Nullify,
               QStringLiteral("PostTag")},
              {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("posts"), false, DeleteRule::Nullify,
               QStringLiteral("")}},
             plain},
            {QStringLiteral("Tag"),
             {{QStringLiteral("title"), AttributeType::Text, {}}},
             {{QStringLiteral("posts"), QStringLiteral("Post"), QStringLiteral("tags"), true, DeleteRule::Nullify,
               QStringLiteral("")},
              {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("tags"), false, DeleteRule::Nullify,
               QStringLiteral("")}},
             plain},
            {QStringLiteral("User"),
             {{QStringLiteral("name"), AttributeType::Text, {}}},
             {{QStringLiteral("posts"), QStringLiteral("Post"), QStringLiteral("user"), true, DeleteRule::Cascade,
               QStringLiteral("")},
              {QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("user"), true, DeleteRule::Cascade,
               QStringLiteral("")}},
             plain},
        };
        return model;
    }
};

}  // namespace corvat::test
