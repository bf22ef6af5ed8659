#pragma once

#include "platform/ManagedObject.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMessageBox;
class QWidget;

namespace corvat {

class Post;
class PostListSource;
class PostSaver;

// The list window's actions on one bookmark: open, edit, the read mark, copies, share, delete,
// and the row menu that offers them. Each acts on the rows' selected bookmark (openBookmark on
// the given row); without one, nothing. The rows and the saver must outlive it.
class PostRowActions final : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the menus and of the delete question.
    PostRowActions(PostListSource& rows, PostSaver& saver, QWidget* window, QObject* parent = nullptr);

    void enterPressed();
    void openBookmark(int row);
    void copyTitle();
    void copyURL();
    void copyShareUrl();
    void copySSHURL();
    void copySVNURL();
    void copyCloneURL();
    static QString shareingContentFromPost(const Post& post);
    // Asks for the selected bookmark's editor (editPostRequested).
    void editPost();
    // Flips the selected bookmark's read mark and sends it to the service; nothing while a flip of
    // that bookmark is still on its way.
    void toggleToRead();
    // A flip of the bookmark's read mark was sent and its record is not read back yet; the row
    // menu's entry is disabled meanwhile.
    bool isToggleInFlight(const Post& post) const;
    // Asks, then deletes the bookmark selected when Delete was pressed.
    void deletePressed();
    // The row menu of one bookmark, made anew for each right-click; the caller owns it.
    QMenu* menuForPost(const std::shared_ptr<Post>& post);
    void addRepoMenu(QMenu* menu);
    // A Share submenu entry was chosen.
    void pickSharingService(QAction* item);
    // The delete question while it is open.
    QMessageBox* deleteAlert() const;
    // How a bookmark's address is opened; the desktop's default application unless replaced.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

signals:
    void editPostRequested(const std::shared_ptr<corvat::Post>& post);

private:
    void open(const std::shared_ptr<Post>& post);
    // The sharing services for the items as a submenu; nothing when there are none.
    QMenu* sharingMenu(const QVariantList& items, QWidget* parent);
    // A row menu's entry: the action on the menu's bookmark, selected first.
    void actOnMenuPost(const ObjectHandle<Post>& post, void (PostRowActions::*action)());
    // A value that is missing leaves the clipboard as it was.
    static void writeObjectsToPasteboard(const std::optional<QString>& text);

    PostListSource& rows_;
    PostSaver& saver_;
    QPointer<QWidget> window_;
    std::function<void(const QUrl&)> urlOpener_;
    QPointer<QMessageBox> deleteAlert_;
    QSet<QString> togglesInFlight_;  // by URL
};

}  // namespace corvat
