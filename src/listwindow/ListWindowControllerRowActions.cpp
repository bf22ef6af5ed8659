// The list window's actions on one bookmark: open, edit, the read mark, copies, share, delete,
// and the row menu that offers them.
#include "listwindow/ListWindowController.h"

#include "platform/SharingService.h"
#include "platform/StringTable.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/PostDraft.h"
#include "store/PostSaver.h"
#include "store/StringHelpers.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>

// These let the handle and the service pointer travel in a QVariant, as menu properties and action
// data. They stand outside the namespace and ahead of the first QVariant use of either type.
Q_DECLARE_METATYPE(corvat::ObjectHandle<corvat::Post>)
Q_DECLARE_METATYPE(std::shared_ptr<corvat::SharingService>)

namespace corvat {

namespace {

constexpr int kSlideOutMs = 200;
constexpr const char* kMenuPostProperty = "post";  // the row menu's bookmark

}  // namespace

// A bookmark without a URL, or with one that strict parsing refuses, is silently not opened. When
// urlOpener_ is set it takes the URL in place of the desktop's handler.
void ListWindowController::open(const std::shared_ptr<Post>& post) {
    if (!post) return;
    const QUrl url(post->url().value_or(QString()), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return;
    if (urlOpener_) {
        urlOpener_(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

void ListWindowController::enterPressedInTableView() {
    open(selectedPost());
}

void ListWindowController::openBookmark(int row) {
    // The sign is checked before the cast, since -1 would turn into a huge index.
    if (row >= 0) open(items_.post(std::size_t(row)));
}

void ListWindowController::editPost() {
    const std::shared_ptr<Post> post = selectedPost();
    if (post) emit editPostRequested(post);
}

void ListWindowController::toggleToRead() {
    const std::shared_ptr<Post> post = selectedPost();
    if (!post) return;
    // The bookmark goes to the service with the mark flipped; the stored one changes when the
    // service's record is read back, so a refused change leaves the store as the service has it.
    PostDraft draft = PostDraft::fromPost(*post);
    // A missing mark counts as false, so the first toggle of such a bookmark sets it.
    draft.toread = !post->toread().value_or(false);
    saver_.save(draft);
}

QString ListWindowController::shareingContentFromPost(const Post& post) {
    // Both values go into one arg call, which fills the places in a single pass. Chained calls
    // would also replace a "%2" inside the title. A missing title or URL becomes an empty string.
    return QStringLiteral("%1 %2 #Corvat#").arg(post.title().value_or(QString()), post.url().value_or(QString()));
}

// Without a value the clipboard keeps what it had; an empty string that is present still replaces
// it.
void ListWindowController::writeObjectsToPasteboard(const std::optional<QString>& text) {
    if (!text) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(*text, QClipboard::Clipboard);
}

void ListWindowController::copyTitle() {
    if (const auto post = selectedPost()) writeObjectsToPasteboard(post->title());
}

void ListWindowController::copyURL() {
    if (const auto post = selectedPost()) writeObjectsToPasteboard(post->url());
}

void ListWindowController::copyShareUrl() {
    if (const auto post = selectedPost()) writeObjectsToPasteboard(shareingContentFromPost(*post));
}

void ListWindowController::copySSHURL() {
    // A bookmark without a repository leaves the clipboard untouched; the two copies below follow
    // the same rule.
    if (const auto post = selectedPost(); post && post->repo()) writeObjectsToPasteboard(post->repo()->sshUrl());
}

void ListWindowController::copySVNURL() {
    if (const auto post = selectedPost(); post && post->repo()) writeObjectsToPasteboard(post->repo()->svnUrl());
}

void ListWindowController::copyCloneURL() {
    if (const auto post = selectedPost(); post && post->repo()) writeObjectsToPasteboard(post->repo()->cloneUrl());
}

// Returns null when the row is negative or has no bookmark, so the caller must allow for no menu.
QMenu* ListWindowController::menuForRow(int row) {
    if (row < 0) return nullptr;
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    return post ? menuForPost(post) : nullptr;
}

QMenu* ListWindowController::menuForPost(const std::shared_ptr<Post>& post) {
    auto* menu = new QMenu(mainWindow_);
    menu->setObjectName(QStringLiteral("CVTPostMenu"));
    const ObjectHandle<Post> handle(post);
    // addRepoMenu reads the handle back from this property, so it has to be set before that call.
    menu->setProperty(kMenuPostProperty, QVariant::fromValue(handle));
    // Each entry pairs the handle with a member function that works on the selection.
    // actOnMenuPost joins the two by selecting the bookmark's row before it runs the function.
    const auto add = [this, menu, handle](const char* key, void (ListWindowController::*action)()) {
        QAction* item = menu->addAction(StringTable::text(key));
        connect(item, &QAction::triggered, this, [this, handle, action] { actOnMenuPost(handle, action); });
        return item;
    };
    add("Menu_Edit", &ListWindowController::editPost);
    add("Menu_Delete", &ListWindowController::deletePressedInTableView);
    // The label names the result of the click: a bookmark marked to read offers to become read,
    // any other to become unread.
    add(post->toread().value_or(false) ? "Menu_Make_Read" : "Menu_Make_Unread", &ListWindowController::toggleToRead);

    QAction* share = menu->addAction(StringTable::text("Menu_Share"));
    // pickSharingService finds the bookmark here: once setMenu has run, this action is what the
    // submenu returns as its menuAction.
    share->setData(QVariant::fromValue(ObjectHandle<Post>(post)));
    const QVariantList items{QUrl(post->url().value_or(QString()))};
    // With no services the Share entry stays in the menu without a submenu.
    if (QMenu* services = sharingMenu(items, menu)) share->setMenu(services);

    menu->addSeparator();
    add("Menu_Copy_title", &ListWindowController::copyTitle);
    add("Menu_Copy_URL", &ListWindowController::copyURL);
    add("Menu_Copy_Share_URL", &ListWindowController::copyShareUrl);
    if (post->repo()) addRepoMenu(menu);
    return menu;
}

QMenu* ListWindowController::sharingMenu(const QVariantList& items, QWidget* parent) {
    const auto services = SharingService::sharingServicesForItems(items);
    if (services.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("MountainLionSharingMenu"));
    for (const auto& service : services) {
        QAction* item = menu->addAction(service->image(), service->title());
        // The action's data holds a shared pointer, which keeps the service alive as long as the
        // entry.
        item->setData(QVariant::fromValue(service));
        connect(item, &QAction::triggered, this, [this, item] { pickSharingService(item); });
    }
    return menu;
}

void ListWindowController::actOnMenuPost(const ObjectHandle<Post>& post,
                                         void (ListWindowController::*action)()) {
    // The entry acts on the bookmark the menu was made for, wherever a reload has moved its row;
    // a bookmark deleted meanwhile, or no longer listed, is left alone.
    if (!post.isAlive()) return;
    // The row is looked up at click time, because the list may have been reloaded while the menu
    // was open.
    const std::optional<std::size_t> row = items_.rowOf(post);
    if (!row) return;
    // The actions read selectedPost(), so the selection has to be on this row before the call
    // below. A row already selected is not selected again.
    if (listTableView_->selectedRow() != int(*row)) listTableView_->selectRow(int(*row));
    (this->*action)();
}

void ListWindowController::addRepoMenu(QMenu* menu) {
    menu->addSeparator();
    const auto add = [this, menu](const char* key, void (ListWindowController::*action)()) {
        QAction* item = menu->addAction(StringTable::text(key));
        // Taken from the menu, so these entries act on the same bookmark as those menuForPost
        // added.
        const ObjectHandle<Post> post = menu->property(kMenuPostProperty).value<ObjectHandle<Post>>();
        connect(item, &QAction::triggered, this, [this, post, action] { actOnMenuPost(post, action); });
    };
    add("Menu_Copy_SSH_URL", &ListWindowController::copySSHURL);
    add("Menu_Copy_SVN_URL", &ListWindowController::copySVNURL);
    add("Menu_Copy_Clone_URL", &ListWindowController::copyCloneURL);
}

// Two lookups meet here: the service comes from the clicked entry's data, the bookmark from the
// action that owns the submenu. This relies on the entry being a child of that submenu, as
// addAction makes it.
void ListWindowController::pickSharingService(QAction* item) {
    if (!item) return;
    const auto service = item->data().value<std::shared_ptr<SharingService>>();
    auto* services = qobject_cast<QMenu*>(item->parent());
    if (!service || !services) return;
    const std::shared_ptr<Post> post = services->menuAction()->data().value<ObjectHandle<Post>>().get();
    if (!post || StringHelpers::isEmpty(post->url())) return;
    // The reading list is recognised by its title in the string table and gets the bare URL. Other
    // services get the title, URL and tag as one text.
    if (service->title() == StringTable::text("Menu_Add_To_Reading_List")) {
        service->perform({QUrl(*post->url())});
    } else {
        service->perform({shareingContentFromPost(*post)});
    }
}

void ListWindowController::deletePressedInTableView() {
    const ObjectHandle<Post> target(selectedPost());
    // One question at a time: a further Delete is ignored while deleteAlert_ is set.
    if (!target.isAlive() || deleteAlert_) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, StringTable::text("Alert_Warning"),
                                  StringTable::text("Alert_Warning"), QMessageBox::NoButton, mainWindow_);
    alert->setInformativeText(StringTable::text("Alert_Confirm_Delete_Post"));
    alert->setDefaultButton(alert->addButton(StringTable::text("Alert_OK"), QMessageBox::AcceptRole));
    alert->addButton(StringTable::text("Alert_Cancel"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    deleteAlert_ = alert;
    // The result code is ignored, since the buttons are custom ones; the role of the clicked
    // button decides.
    connect(alert, &QMessageBox::finished, this, [this, alert, target](int) {
        // The bookmark asked about is the one deleted, whatever a reload did to the rows meanwhile.
        if (alert->buttonRole(alert->clickedButton()) != QMessageBox::AcceptRole) return;
        // The bookmark is fetched again after the answer, as it may have gone while the alert was
        // up. The service deletes by URL, so one without a URL ends here.
        const std::shared_ptr<Post> post = target.get();
        if (!post || !post->url()) return;
        // The reply can come after the controller has been destroyed; the guarded pointer is then
        // null and the reply is dropped.
        QPointer<ListWindowController> self(this);
        // The row leaves the list in the success callback. On failure nothing happens, and the
        // list stays as it was.
        client_.deletePost(
            *post->url(),
            [self, target] {
                if (self) self->removeListedPost(target);
            },
            [](int) {});
    });
    // open() returns at once; the answer arrives through the finished handler above, which must be
    // connected by now.
    alert->open();
}

QMessageBox* ListWindowController::deleteAlert() const { return deleteAlert_.data(); }

void ListWindowController::removeListedPost(const ObjectHandle<Post>& post) {
    // The store has deleted the bookmark by now: its row is found by handle, alive or not.
    const std::optional<std::size_t> found = items_.rowShowing(post);
    if (!found) return;
    const int row = int(*found);
    // The picture has to be taken while the row still has its cell, so this comes before the
    // removal and the reload.
    slideOutRow(row);
    // Read before the rows shift. If row 2 goes, a selection on 5 becomes 4, one on 1 stays, and
    // one on 2 is cleared with -1.
    const int selected = listTableView_->selectedRow();
    items_.remove(*found);
    listTableView_->reloadData();
    // The removed row's selection goes with it; a selection below it moves up with its bookmark.
    listTableView_->selectRow(selected < 0 || selected == row ? -1 : selected > row ? selected - 1 : selected);
}

void ListWindowController::slideOutRow(int row) {
    QWidget* cell = listTableView_->cellForRow(row);
    // A row without a visible cell, such as one scrolled out of sight, goes without animation.
    if (!cell || !cell->isVisible()) return;
    // A picture of the row slides out to the right over the list that closed up under it.
    auto* picture = new QLabel(listTableView_->viewport());
    // The grab is a still image, so the slide does not depend on the cell after the reload.
    picture->setPixmap(cell->grab());
    picture->setGeometry(cell->geometry());
    picture->show();
    auto* slide = new QPropertyAnimation(picture, "pos", picture);
    slide->setDuration(kSlideOutMs);
    // The start is the picture's current position. A cell at x 0 that is 400 wide ends at x 400,
    // just past its old right edge.
    slide->setEndValue(QPoint(cell->x() + cell->width(), cell->y()));
    // The animation is a child of the picture, so deleting the picture frees both.
    connect(slide, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    slide->start();
}

}  // namespace corvat
