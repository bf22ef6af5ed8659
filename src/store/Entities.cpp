/*
 * Declares the store's model and implements the four entities on top of it. The accessors address
 * attributes and relationships by enum position, and lookups go through the store by entity kind
 * and value. The main path is fillWithDict, which turns one service record into a bookmark's
 * values and links its tags, creating those the store lacks. A merge may pass one TagsByTitle
 * through its fills, so that a title already met costs a hash lookup instead of a store fetch.
 */
#include "store/Entities.h"

#include "store/PostDraft.h"
#include "store/PostRecord.h"
#include "store/PostSaver.h"
#include "store/ServiceTime.h"

namespace corvat {

namespace {

const QString kUntitled = QStringLiteral("无标题");

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The cast is unchecked: T must be the class that the model names as the relationship's
// destination.
template <class T>
std::vector<T*> members(const ObjectSet& set) {
    std::vector<T*> result;
    result.reserve(set.size());
    for (ManagedObject* object : set) result.push_back(static_cast<T*>(object));
    return result;
}

AttributeDescription text(const char* name) { return {QString::fromLatin1(name), AttributeType::Text, {}}; }
// Used for the two attributes that digestOf fills, which hold either a HexDigest or ordinary text.
AttributeDescription hexText(const char* name) { return {QString::fromLatin1(name), AttributeType::Text, {}, true}; }
AttributeDescription number(const char* name) { return {QString::fromLatin1(name), AttributeType::Double, {}}; }
// Without a second argument the attribute gets an empty default; of the attributes below, isRepo
// alone passes one.
AttributeDescription boolean(const char* name, AttributeValue defaultValue = {}) {
    return {QString::fromLatin1(name), AttributeType::Bool, std::move(defaultValue)};
}
// Deletion detaches related objects unless a rule is given. A join table is named just once, on
// the Post side of the many-to-many link between posts and tags.
RelationshipDescription relation(const char* name, const char* destination, const char* inverse, bool toMany,
                                 DeleteRule rule = DeleteRule::Nullify, const char* joinTable = "") {
    return {QString::fromLatin1(name),     QString::fromLatin1(destination), QString::fromLatin1(inverse), toMany, rule,
            QString::fromLatin1(joinTable)};
}

}  // namespace

// The enums serve as plain positions: Post::kTitle is 5, the sixth attribute in Post's list.
// Inserting or moving an entry here without the same change in the enum would make accessors reach
// a neighbouring value.
EntityModel corvatModel() {
    EntityModel model;
    model.version = 1;
    // The attribute and relationship order of each entity matches its enums in Entities.h.
    model.entities.push_back({QStringLiteral("Post"),
                              {number("createdTime"), text("desc"), hexText("postHash"), hexText("postMeta"),
                               boolean("shared"), text("title"), boolean("toread"), text("url"),
                               // A new bookmark is a candidate for GitHub facts until GitHub answered.
                               boolean("isRepo", true)},
                              {relation("tags", "Tag", "posts", true, DeleteRule::Nullify, "PostTag"),
                               relation("user", "User", "posts", false), relation("repo", "Repo", "posts", false)},
                              [] { return std::make_shared<Post>(); }});
    model.entities.push_back({QStringLiteral("Tag"),
                              {text("title")},
                              {relation("posts", "Post", "tags", true), relation("user", "User", "tags", false)},
                              [] { return std::make_shared<Tag>(); }});
    model.entities.push_back(
        {QStringLiteral("Repo"),
         {number("repoID"), text("name"), text("fullName"), text("repoDescription"), text("sshUrl"), text("cloneUrl"),
          text("svnUrl"), number("stargazersCount"), number("watchersCount"), text("language"), number("forksCount")},
         {relation("posts", "Post", "repo", true), relation("user", "User", "repos", false)},
         [] { return std::make_shared<Repo>(); }});
    // Logging out deletes the account; everything of it goes along.
    model.entities.push_back({QStringLiteral("User"),
                              {text("name")},
                              {relation("posts", "Post", "user", true, DeleteRule::Cascade),
                               relation("tags", "Tag", "user", true, DeleteRule::Cascade),
                               relation("repos", "Repo", "user", true, DeleteRule::Cascade)},
                              [] { return std::make_shared<User>(); }});
    return model;
}

// Post

std::shared_ptr<Post> Post::insert(ObjectStore& store) { return as<Post>(store.insertRecord(kPostEntity)); }

// A plain value match on the whole URL text; nothing is normalized here beforehand.
std::shared_ptr<Post> Post::findByUrl(const ObjectStore& store, const QString& url) {
    return as<Post>(store.fetchFirstByValue(kPostEntity, kUrl, url));
}

std::vector<std::shared_ptr<Post>> Post::all(const ObjectStore& store) {
    return asAll<Post>(store.fetchAllRecords(kPostEntity));
}

std::vector<Tag*> Post::tags() const { return members<Tag>(toMany(kTags)); }
void Post::addTagsObject(Tag* tag) { addToMany(kTags, tag); }
void Post::removeAllTags() { clearToMany(kTags); }
User* Post::user() const { return static_cast<User*>(toOne(kUser)); }
void Post::setUser(User* user) { setToOne(kUser, user); }
Repo* Post::repo() const { return static_cast<Repo*>(toOne(kRepo)); }

// An absent field gives nullopt, which the setters in fillWithDict then store in place of the
// earlier value. Text with escapes needs JSON decoding; the rest is converted straight from its
// UTF-8 bytes.
std::optional<QString> Post::textOf(const RecordText& text) const {
    if (!text) return std::nullopt;
    const JsonText json = *text;
    if (json.escaped) return json.toQString();
    return storedTextFromUtf8(json.bytes.data(), qsizetype(json.bytes.size()));
}

// Only unescaped text is tried as a digest. Whatever HexDigest does not accept is kept as ordinary
// text, so an unexpected format is not lost.
AttributeValue Post::digestOf(const RecordText& text) const {
    if (!text) return {};
    const JsonText json = *text;
    if (!json.escaped) {
        if (const auto digest = HexDigest::fromText(json.bytes)) return *digest;
    }
    return *textOf(text);
}

// The map's hash and comparison are transparent, so the view is looked up without building a
// std::string for it.
Tag* TagsByTitle::find(std::string_view title) const {
    const auto it = tags_.find(title);
    return it == tags_.end() ? nullptr : it->second;
}

// Overwrites the bookmark's own values and its tags but leaves user, repo and isRepo as they were.
// The bookmark must already belong to a store, and its user should be set first, because tags
// created here take over that user.
void Post::fillWithDict(const PostRecord& record, TagsByTitle* tags) {
    setUrl(textOf(record.href));
    // The record's field names are shifted against the entity's: its description is the title, and
    // its extended text is the description.
    setTitle(textOf(record.description));
    setDesc(textOf(record.extended));
    setValue(kPostHash, digestOf(record.hash));
    setValue(kPostMeta, digestOf(record.meta));
    // Cleared before the early returns below, so a record without tags leaves the bookmark with
    // none instead of its old ones.
    removeAllTags();
    if (!title() || title()->isEmpty()) setTitle(kUntitled);
    // Only the exact text "yes" counts as true; a missing field or other text stores false, not an
    // unset value.
    setShared(record.shared && *record.shared == "yes");
    setToread(record.toread && *record.toread == "yes");
    const auto timeText = record.time ? record.time->decoded() : std::nullopt;
    const auto time = timeText ? ServiceTime::parse(*timeText) : std::nullopt;
    // A time that is missing, cannot be decoded or does not parse is stored as 0.
    setCreatedTime(time.value_or(0));
    if (!record.tags || record.tags->empty()) return;
    const auto tagsText = record.tags->decoded();
    if (!tagsText) return;
    std::string_view rest = *tagsText;
    // Each round cuts off the text up to the next space. "qt  c++" gives "qt", an empty piece that
    // is skipped, and then "c++"; with no space left, rest becomes empty and ends the loop.
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        const std::string_view piece = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (piece.empty()) continue;  // two spaces in a row, or an edge space: no tag
        // Without a shared map, each piece goes to the store.
        Tag* tag = tags ? tags->find(piece) : nullptr;
        if (!tag) {
            // Bytes not met before may still spell a title met: the store has the last word.
            const QString title = toQString(piece);
            auto found = Tag::findByTitle(*store(), title);
            if (!found) {
                found = Tag::insert(*store());
                // The account's cascade reaches tags through this link; without it, a tag would
                // stay behind when the account is deleted.
                found->setUser(user());
                found->setTitle(title);
            }
            tag = found.get();
            // The map copies the bytes into its own key, so piece need not outlive this fill. Tags
            // found in the store are added as well as new ones.
            if (tags) tags->add(piece, tag);
        }
        addTagsObject(tag);
    }
}

// Works from a draft built from the current values; the entity itself changes nothing here.
void Post::save(PostSaver& saver) { saver.save(PostDraft::fromPost(*this)); }

// Tag

std::shared_ptr<Tag> Tag::insert(ObjectStore& store) { return as<Tag>(store.insertRecord(kTagEntity)); }

// Fills rely on this lookup to reuse a stored tag instead of inserting a second one with the same
// title.
std::shared_ptr<Tag> Tag::findByTitle(const ObjectStore& store, const QString& title) {
    return as<Tag>(store.fetchFirstByValue(kTagEntity, kTitle, title));
}

QStringList Tag::allTagTitles(const ObjectStore& store) {
    QStringList titles;
    for (const auto& object : store.fetchAllRecords(kTagEntity)) {
        // A tag without a title contributes an empty string, so the list has one entry for each
        // stored tag.
        titles.append(static_cast<Tag&>(*object).title().value_or(QString()));
    }
    return titles;
}

std::vector<Post*> Tag::posts() const { return members<Post>(toMany(kPosts)); }
void Tag::addPostsObject(Post* post) { addToMany(kPosts, post); }
User* Tag::user() const { return static_cast<User*>(toOne(kUser)); }
void Tag::setUser(User* user) { setToOne(kUser, user); }

// Repo

std::shared_ptr<Repo> Repo::insert(ObjectStore& store) { return as<Repo>(store.insertRecord(kRepoEntity)); }

// The ID is a double because the model keeps numbers as Double attributes.
std::shared_ptr<Repo> Repo::findByRepoID(const ObjectStore& store, double repoID) {
    return as<Repo>(store.fetchFirstByValue(kRepoEntity, kRepoID, repoID));
}

std::vector<Post*> Repo::posts() const { return members<Post>(toMany(kPosts)); }
void Repo::addPostsObject(Post* post) { addToMany(kPosts, post); }
User* Repo::user() const { return static_cast<User*>(toOne(kUser)); }
void Repo::setUser(User* user) { setToOne(kUser, user); }

// User

std::shared_ptr<User> User::insert(ObjectStore& store) { return as<User>(store.insertRecord(kUserEntity)); }

std::shared_ptr<User> User::first(const ObjectStore& store) { return as<User>(store.fetchFirst(kUserEntity)); }

}  // namespace corvat
