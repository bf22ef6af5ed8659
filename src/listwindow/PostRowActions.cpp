/*
 * Carries out what the user can do with a bookmark in the list: open, edit, toggle, copy, share
 * and delete. Most actions take the selected bookmark from the row source; a menu entry first
 * selects the bookmark its menu was made for and then runs the same action. Toggling and deleting
 * go through the saver and finish later in callbacks, which check that this object still exists.
 * Bookmarks are held across such waits as handles, and looked up again before use.
 */
#include "listwindow/PostRowActions.h"

#include "listwindow/PostListSource.h"

#include "platform/SharingService.h"
#include "platform/StringTable.h"
#include "store/Entities.h"
#include "store/PostDraft.h"
#include "store/PostSaver.h"
#include "store/StringHelpers.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

// Lets handles and services travel inside a QVariant, as the menu's property and as the data of
// its actions.
Q_DECLARE_METATYPE(corvat::ObjectHandle<corvat::Post>)
Q_DECLARE_METATYPE(std::shared_ptr<corvat::SharingService>)

namespace corvat {

namespace {

constexpr const char* kMenuPostProperty = "post";  // the row menu's bookmark

}  // namespace

PostRowActions::PostRowActions(PostListSource& rows, PostSaver& saver, QWidget* window, QObject* parent)
    : QObject(parent), rows_(rows), saver_(saver), window_(window) {}

void PostRowActions::open(const std::shared_ptr<Post>& post) {
    if (!post) return;
    // Strict parsing rejects a malformed address instead of repairing it; a missing one becomes
    // empty and is not opened either.
    const QUrl url(post->url().value_or(QString()), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return;
    // A set urlOpener_ replaces the desktop's own handler entirely.
    if (urlOpener_) {
        urlOpener_(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

void PostRowActions::enterPressed() { open(rows_.selectedPost()); }

void PostRowActions::openBookmark(int row) {
    if (row >= 0) open(rows_.items().post(std::size_t(row)));
}

void PostRowActions::editPost() {
    const std::shared_ptr<Post> post = rows_.selectedPost();
    if (post) emit editPostRequested(post);
}

void PostRowActions::toggleToRead() {
    const std::shared_ptr<Post> post = rows_.selectedPost();
    if (!post) return;
    // The bookmark goes to the service with the mark flipped; the stored one changes when the
    // service's record is read back, so a refused change leaves the store as the service has it.
    const QString url = post->url().value_or(QString());
    // One toggle at a time: until the service's record is read back the entry offers the same
    // flip, and a second one would send the same value again.
    if (togglesInFlight_.contains(url)) return;
    // The draft starts from the stored bookmark, so that only the mark is altered before it is
    // sent.
    PostDraft draft = PostDraft::fromPost(*post);
    // A bookmark without a mark counts as read, so its first toggle makes it to-read.
    draft.toread = !post->toread().value_or(false);
    // Must precede save: if ended ran during that call, a later insert would never be removed and
    // the bookmark could not be toggled again.
    togglesInFlight_.insert(url);
    QPointer<PostRowActions> self(this);
    PostSaver::Callbacks callbacks;
    callbacks.ended = [self, url] {
        if (self) self->togglesInFlight_.remove(url);
    };
    saver_.save(draft, std::move(callbacks));
}

bool PostRowActions::isToggleInFlight(const Post& post) const {
    return togglesInFlight_.contains(post.url().value_or(QString()));
}

// Both values are filled in by one arg call, so a "%2" inside a title stays as text. A missing
// title or URL leaves its place empty.
QString PostRowActions::shareingContentFromPost(const Post& post) {
    return QStringLiteral("%1 %2 #Corvat#").arg(post.title().value_or(QString()), post.url().value_or(QString()));
}

// No value leaves the clipboard as it was, while an empty text still replaces its content.
void PostRowActions::writeObjectsToPasteboard(const std::optional<QString>& text) {
    if (!text) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(*text, QClipboard::Clipboard);
}

void PostRowActions::copyTitle() {
    if (const auto post = rows_.selectedPost()) writeObjectsToPasteboard(post->title());
}

void PostRowActions::copyURL() {
    if (const auto post = rows_.selectedPost()) writeObjectsToPasteboard(post->url());
}

void PostRowActions::copyShareUrl() {
    if (const auto post = rows_.selectedPost()) writeObjectsToPasteboard(shareingContentFromPost(*post));
}

// This and the two copies below do nothing for a bookmark without a repository, so the clipboard
// keeps its content.
void PostRowActions::copySSHURL() {
    if (const auto post = rows_.selectedPost(); post && post->repo()) writeObjectsToPasteboard(post->repo()->sshUrl());
}

void PostRowActions::copySVNURL() {
    if (const auto post = rows_.selectedPost(); post && post->repo()) writeObjectsToPasteboard(post->repo()->svnUrl());
}

void PostRowActions::copyCloneURL() {
    if (const auto post = rows_.selectedPost(); post && post->repo())
        writeObjectsToPasteboard(post->repo()->cloneUrl());
}

// Needs a bookmark that is not null. The labels and the enabled state are those of the moment the
// menu is made.
QMenu* PostRowActions::menuForPost(const std::shared_ptr<Post>& post) {
    auto* menu = new QMenu(window_);
    menu->setObjectName(QStringLiteral("CVTPostMenu"));
    const ObjectHandle<Post> handle(post);
    // Set before addRepoMenu runs, which reads the bookmark back from this property.
    menu->setProperty(kMenuPostProperty, QVariant::fromValue(handle));
    // The entries keep a handle, not the bookmark itself, so an open menu does not hold on to a
    // deleted one.
    const auto add = [this, menu, handle](const char* key, void (PostRowActions::*action)()) {
        QAction* item = menu->addAction(StringTable::text(key));
        connect(item, &QAction::triggered, this, [this, handle, action] { actOnMenuPost(handle, action); });
        return item;
    };
    add("Menu_Edit", &PostRowActions::editPost);
    add("Menu_Delete", &PostRowActions::deletePressed);
    QAction* toggle =
        add(post->toread().value_or(false) ? "Menu_Make_Read" : "Menu_Make_Unread", &PostRowActions::toggleToRead);
    toggle->setEnabled(!isToggleInFlight(*post));

    QAction* share = menu->addAction(StringTable::text("Menu_Share"));
    // pickSharingService finds the bookmark through this data: setMenu makes this action the
    // submenu's menuAction().
    share->setData(QVariant::fromValue(ObjectHandle<Post>(post)));
    const QVariantList items{QUrl(post->url().value_or(QString()))};
    // Without any service for the URL the entry stays, but has no submenu.
    if (QMenu* services = sharingMenu(items, menu)) share->setMenu(services);

    menu->addSeparator();
    add("Menu_Copy_title", &PostRowActions::copyTitle);
    add("Menu_Copy_URL", &PostRowActions::copyURL);
    add("Menu_Copy_Share_URL", &PostRowActions::copyShareUrl);
    if (post->repo()) addRepoMenu(menu);
    return menu;
}

QMenu* PostRowActions::sharingMenu(const QVariantList& items, QWidget* parent) {
    const auto services = SharingService::sharingServicesForItems(items);
    if (services.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("MountainLionSharingMenu"));
    for (const auto& service : services) {
        // The new action is a child of this menu, and pickSharingService relies on that to get
        // from the picked item back to the menu.
        QAction* item = menu->addAction(service->image(), service->title());
        item->setData(QVariant::fromValue(service));
        connect(item, &QAction::triggered, this, [this, item] { pickSharingService(item); });
    }
    return menu;
}

// selectRowOf moves the table's selection, and the actions read their bookmark from there; this is
// how actions without a parameter reach the right one.
void PostRowActions::actOnMenuPost(const ObjectHandle<Post>& post, void (PostRowActions::*action)()) {
    // The entry acts on the bookmark the menu was made for, wherever a reload has moved its row;
    // a bookmark deleted meanwhile, or no longer listed, is left alone.
    if (rows_.selectRowOf(post)) (this->*action)();
}

void PostRowActions::addRepoMenu(QMenu* menu) {
    menu->addSeparator();
    const auto add = [this, menu](const char* key, void (PostRowActions::*action)()) {
        QAction* item = menu->addAction(StringTable::text(key));
        const ObjectHandle<Post> post = menu->property(kMenuPostProperty).value<ObjectHandle<Post>>();
        connect(item, &QAction::triggered, this, [this, post, action] { actOnMenuPost(post, action); });
    };
    add("Menu_Copy_SSH_URL", &PostRowActions::copySSHURL);
    add("Menu_Copy_SVN_URL", &PostRowActions::copySVNURL);
    add("Menu_Copy_Clone_URL", &PostRowActions::copyCloneURL);
}

// The item leads to the service through its data, and to the bookmark through its parent menu and
// the Share entry. The bookmark is looked up only now, so one deleted while the menu was open is
// not shared.
void PostRowActions::pickSharingService(QAction* item) {
    if (!item) return;
    const auto service = item->data().value<std::shared_ptr<SharingService>>();
    auto* services = qobject_cast<QMenu*>(item->parent());
    if (!service || !services) return;
    const std::shared_ptr<Post> post = services->menuAction()->data().value<ObjectHandle<Post>>().get();
    if (!post || StringHelpers::isEmpty(post->url())) return;
    // The service is recognised by its title, which has to equal the string table's text. It gets
    // the bare URL; the others get one text with title, URL and tag.
    if (service->title() == StringTable::text("Menu_Add_To_Reading_List")) {
        service->perform({QUrl(*post->url())});
    } else {
        service->perform({shareingContentFromPost(*post)});
    }
}

void PostRowActions::deletePressed() {
    const ObjectHandle<Post> target(rows_.selectedPost());
    // While an alert is up, another press neither opens a second one nor changes which bookmark is
    // asked about.
    if (!target.isAlive() || deleteAlert_) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, StringTable::text("Alert_Warning"),
                                  StringTable::text("Alert_Warning"), QMessageBox::NoButton, window_);
    alert->setInformativeText(StringTable::text("Alert_Confirm_Delete_Post"));
    // OK is the default button, so the Return key confirms the deletion.
    alert->setDefaultButton(alert->addButton(StringTable::text("Alert_OK"), QMessageBox::AcceptRole));
    alert->addButton(StringTable::text("Alert_Cancel"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    deleteAlert_ = alert;
    // The result number is ignored because the buttons are custom ones; the role of the clicked
    // button tells the answer.
    connect(alert, &QMessageBox::finished, this, [this, alert, target](int) {
        // The bookmark asked about is the one deleted, whatever a reload did to the rows meanwhile.
        if (alert->buttonRole(alert->clickedButton()) != QMessageBox::AcceptRole) return;
        // The bookmark may have been deleted while the question was open; then nothing is sent.
        const std::shared_ptr<Post> post = target.get();
        if (!post || !post->url()) return;
        // Answered after this object has gone (the window closed for good), nothing is left to update.
        // A failure is told to the user with its text by the saver.
        QPointer<PostRowActions> self(this);
        // The row leaves the list only in this callback, so it stays in place until the saver
        // reports back.
        saver_.deletePost(*post->url(), [self, target] {
            if (self) self->rows_.removeListedPost(target);
        });
    });
    // open returns at once, so the answer arrives through the finished connection, which therefore
    // has to be made first.
    alert->open();
}

QMessageBox* PostRowActions::deleteAlert() const { return deleteAlert_.data(); }

}  // namespace corvat
