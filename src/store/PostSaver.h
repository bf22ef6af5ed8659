#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace corvat {

class AppContext;
struct PostDraft;

// The road of one bookmark's change to the service and back: posts/add with the draft's values;
// once the service accepted it, posts/get reads the service's record into the store (creating or
// changing the stored bookmark) and then GitHub is asked for the repository of a GitHub address.
// Also the deletion of a bookmark. A refused or failed add changes nothing stored; the user is
// told why, by the caller's refused handler or else by a notification. A road still under way
// when the saver goes is not followed further.
class PostSaver final : public QObject {
    Q_OBJECT
public:
    // What the caller of save hears of its road; each may be absent.
    struct Callbacks {
        // The service took the bookmark (posts/add answered "done").
        std::function<void()> accepted;
        // The service did not take it, or was not reached; the handler tells the user. Without one
        // the saver delivers a notification with the failure's text.
        std::function<void(int code)> refused;
        // The road is over: refused, or the service's record was read back (or that read failed).
        std::function<void()> ended;
    };

    // The context must outlive the saver.
    explicit PostSaver(AppContext& context, QObject* parent = nullptr);

    void save(const PostDraft& draft, Callbacks callbacks = {});
    // Asks GitHub for the repository of a stored bookmark whose URL is a GitHub repository address.
    void getGithubRepoInfo(const QString& url);
    // Re-reads the bookmark of the URL from the service and hands the service's time over; ended
    // (when given) runs once the answer, or the failure, was dealt with.
    void getPostInfo(const QString& url, std::function<void()> ended = {});
    // posts/delete of the URL; once the service deleted it and the stored bookmark is gone, deleted
    // is called. A failure is told to the user with its text; so is a store file that could not
    // be written, after deleted (the file catches up with the next save that succeeds).
    void deletePost(const QString& url, std::function<void()> deleted);

    // "The bookmark was not saved: <why>" for a failure code of posts/add.
    static QString notSavedText(int code);

private:
    AppContext& context_;
};

}  // namespace corvat
