#pragma once

#include "platform/ManagedObject.h"
#include "platform/ObjectStore.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvat {

class Tag;
class Repo;
class PostSaver;
class RecordText;
class User;
struct PostRecord;

// The four entities of the store, in the order of the entity model.
enum EntityKind : int { kPostEntity = 0, kTagEntity = 1, kRepoEntity = 2, kUserEntity = 3 };

// The entity model written to the store file; bump the version when it changes.
EntityModel corvatModel();

template <class T>
std::shared_ptr<T> as(const std::shared_ptr<ManagedObject>& object) {
    return std::static_pointer_cast<T>(object);
}

template <class T>
std::vector<std::shared_ptr<T>> asAll(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::vector<std::shared_ptr<T>> result;
    result.reserve(objects.size());
    for (const auto& object : objects) result.push_back(std::static_pointer_cast<T>(object));
    return result;
}

// The tags met by a run of fills, by their titles' UTF-8 bytes: a full-list merge looks its few
// thousand titles up hundreds of thousands of times. Valid while no tag is deleted or retitled.
class TagsByTitle final {
public:
    Tag* find(std::string_view title) const;  // nullptr when not met
    void add(std::string_view title, Tag* tag) { tags_.emplace(title, tag); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, Tag*, Hash, std::equal_to<>> tags_;
};

// One bookmark.
class Post final : public ManagedObject {
public:
    enum Attribute : int { kCreatedTime, kDesc, kPostHash, kPostMeta, kShared, kTitle, kToread, kUrl, kIsRepo };
    enum Relationship : int { kTags, kUser, kRepo };

    static std::shared_ptr<Post> insert(ObjectStore& store);
    static std::shared_ptr<Post> findByUrl(const ObjectStore& store, const QString& url);
    static std::vector<std::shared_ptr<Post>> all(const ObjectStore& store);

    std::optional<double> createdTime() const { return number(kCreatedTime); }
    void setCreatedTime(std::optional<double> v) { setNumber(kCreatedTime, v); }
    std::optional<QString> desc() const { return text(kDesc); }
    void setDesc(std::optional<QString> v) { setText(kDesc, std::move(v)); }
    std::optional<QString> postHash() const { return text(kPostHash); }
    void setPostHash(std::optional<QString> v) { setText(kPostHash, std::move(v)); }
    std::optional<QString> postMeta() const { return text(kPostMeta); }
    void setPostMeta(std::optional<QString> v) { setText(kPostMeta, std::move(v)); }
    std::optional<bool> shared() const { return flag(kShared); }
    void setShared(std::optional<bool> v) { setFlag(kShared, v); }
    std::optional<QString> title() const { return text(kTitle); }
    void setTitle(std::optional<QString> v) { setText(kTitle, std::move(v)); }
    std::optional<bool> toread() const { return flag(kToread); }
    void setToread(std::optional<bool> v) { setFlag(kToread, v); }
    std::optional<QString> url() const { return text(kUrl); }
    void setUrl(std::optional<QString> v) { setText(kUrl, std::move(v)); }
    std::optional<bool> isRepo() const { return flag(kIsRepo); }
    void setIsRepo(std::optional<bool> v) { setFlag(kIsRepo, v); }

    std::vector<Tag*> tags() const;
    void addTagsObject(Tag* tag);
    void removeAllTags();
    User* user() const;
    void setUser(User* user);
    Repo* repo() const;

    // Fills the bookmark from one post record of the service (does not save the store). The fills
    // of one merge share their tags met so far.
    void fillWithDict(const PostRecord& record, TagsByTitle* tags = nullptr);

    // Sends this bookmark's values to the service through the saver; see PostDraft / PostSaver.
    void save(PostSaver& saver);

private:
    std::optional<QString> textOf(const RecordText& text) const;
    // A hash or signature as the attribute keeps it: 32 lowercase hex digits as their bytes.
    AttributeValue digestOf(const RecordText& text) const;
};

// One tag title; compared exactly wherever it is looked up.
class Tag final : public ManagedObject {
public:
    enum Attribute : int { kTitle };
    enum Relationship : int { kPosts, kUser };

    static std::shared_ptr<Tag> insert(ObjectStore& store);
    static std::shared_ptr<Tag> findByTitle(const ObjectStore& store, const QString& title);
    // Every stored tag title, in store order.
    static QStringList allTagTitles(const ObjectStore& store);

    std::optional<QString> title() const { return text(kTitle); }
    void setTitle(std::optional<QString> v) { setText(kTitle, std::move(v)); }
    std::vector<Post*> posts() const;
    void addPostsObject(Post* post);
    User* user() const;
    void setUser(User* user);
};

// The GitHub facts of a repository bookmark.
class Repo final : public ManagedObject {
public:
    enum Attribute : int {
        kRepoID,
        kName,
        kFullName,
        kRepoDescription,
        kSshUrl,
        kCloneUrl,
        kSvnUrl,
        kStargazersCount,
        kWatchersCount,
        kLanguage,
        kForksCount
    };
    enum Relationship : int { kPosts, kUser };

    static std::shared_ptr<Repo> insert(ObjectStore& store);
    static std::shared_ptr<Repo> findByRepoID(const ObjectStore& store, double repoID);

    std::optional<double> repoID() const { return number(kRepoID); }
    std::optional<QString> name() const { return text(kName); }
    std::optional<QString> fullName() const { return text(kFullName); }
    std::optional<QString> repoDescription() const { return text(kRepoDescription); }
    std::optional<QString> sshUrl() const { return text(kSshUrl); }
    std::optional<QString> cloneUrl() const { return text(kCloneUrl); }
    std::optional<QString> svnUrl() const { return text(kSvnUrl); }
    std::optional<double> stargazersCount() const { return number(kStargazersCount); }
    std::optional<double> watchersCount() const { return number(kWatchersCount); }
    std::optional<QString> language() const { return text(kLanguage); }
    std::optional<double> forksCount() const { return number(kForksCount); }

    std::vector<Post*> posts() const;
    void addPostsObject(Post* post);
    User* user() const;
    void setUser(User* user);
};

// The signed-in account; deleting it takes its bookmarks, tags and repositories with it.
class User final : public ManagedObject {
public:
    enum Attribute : int { kName };
    enum Relationship : int { kPosts, kTags, kRepos };

    static std::shared_ptr<User> insert(ObjectStore& store);
    // The store's first (only) account, or nothing.
    static std::shared_ptr<User> first(const ObjectStore& store);

    std::optional<QString> name() const { return text(kName); }
    void setName(std::optional<QString> v) { setText(kName, std::move(v)); }
};

}  // namespace corvat
