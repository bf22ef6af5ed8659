#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvat {

class Post;

// The values of a bookmark as they are sent to the service. The editor and the read toggle work
// on a draft, so the stored bookmark changes only when the service's own record is read back.
struct PostDraft {
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<QString> desc;
    QStringList tags;
    std::optional<bool> shared;
    std::optional<bool> toread;
    std::optional<double> createdTime;

    static PostDraft fromPost(const Post& post);
};

}  // namespace corvat
