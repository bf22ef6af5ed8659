#pragma once

#include <QObject>
#include <QString>

namespace corvat {

class AppContext;
struct PostDraft;

// The road of one bookmark to the service and back: posts/add with the draft's values; once the
// service accepted it, posts/get reads the service's record into the store (creating or changing
// the stored bookmark) and then GitHub is asked for the repository of a GitHub address.
// A refused or failed add changes nothing stored and tells the user the bookmark was not saved.
// A road still under way when the saver goes is not followed further.
class PostSaver final : public QObject {
    Q_OBJECT
public:
    // The context must outlive the saver.
    explicit PostSaver(AppContext& context, QObject* parent = nullptr);

    void save(const PostDraft& draft);
    // Asks GitHub for the repository of a stored bookmark whose URL is a GitHub repository address.
    void getGithubRepoInfo(const QString& url);
    // Re-reads the bookmark of the URL from the service and hands the service's time over.
    void getPostInfo(const QString& url);

private:
    AppContext& context_;
};

}  // namespace corvat
