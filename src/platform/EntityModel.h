#pragma once

#include "platform/HexDigest.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace corvat {

class ManagedObject;

enum class AttributeType { Text, Double, Bool };

// An attribute without value is std::monostate; an empty text is a QString of length 0. A text
// attribute marked compactHex holds a text of 32 lowercase hex digits as a HexDigest, any other
// text as a QString; read as text, both give the text that was set.
using AttributeValue = std::variant<std::monostate, QString, double, bool, HexDigest>;
static_assert(sizeof(AttributeValue) == 32);

struct AttributeDescription {
    QString name;  // also the column name
    AttributeType type = AttributeType::Text;
    AttributeValue defaultValue;  // given to new objects and to rows of a column added by migration
    bool compactHex = false;      // texts of 32 lowercase hex digits kept as their 16 bytes
};

enum class DeleteRule { Nullify, Cascade };

struct RelationshipDescription {
    QString name;         // "tags", "user"
    QString destination;  // the destination entity's name
    QString inverse;      // the inverse relationship's name on the destination entity
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    // A to-one relationship whose inverse is to-many is stored as column "<name>_id" of this entity.
    // A many-to-many pair is stored in a link table; the side that names the table owns it:
    // joinTable "PostTag" on Post.tags gives table PostTag(post_id, tag_id).
    QString joinTable;
};

struct EntityDescription {
    QString name;  // also the table name
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;
    std::function<std::shared_ptr<ManagedObject>()> make;  // makes an instance of the entity's class
};

struct EntityModel {
    int version = 1;  // stored in the file (PRAGMA user_version)
    std::vector<EntityDescription> entities;
};

}  // namespace corvat
