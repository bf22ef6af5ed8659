#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QMenu;

namespace corvat {

class Post;

// The list window as the presentation layer sees it. What the window asks of the program (edit a
// bookmark, add one) it asks by signal; the presentation layer connects them.
class ListWindow : public QObject {
    Q_OBJECT
public:
    explicit ListWindow(QObject* parent = nullptr) : QObject(parent) {}
    ~ListWindow() override = default;

    // Brings the window to the front without activating the program.
    virtual void show() = 0;
    virtual void showAndCenter() = 0;
    virtual void close() = 0;
    virtual bool isMainWindow() const = 0;
    // Reloads the bookmark list and then the tag list.
    virtual void reloadData() = 0;
    // Re-fills the rows in view and takes every row's height anew (the show-URL setting changed).
    virtual void refreshCurrentRows() = 0;
    virtual void toggleTagView() = 0;
    virtual void dismissShortcutHint() = 0;
    // A URL found on the clipboard; the window decides whether to offer it.
    virtual void addPasteboardUrl(const QString& url) = 0;
    // The program's main menu, shown in the window's menu bar; the menu stays the caller's.
    virtual void setMainMenu(QMenu* /*menu*/) {}

signals:
    // The user asked to edit this stored bookmark.
    void editPostRequested(const std::shared_ptr<corvat::Post>& post);
    // The user asked to add a bookmark.
    void addPostRequested();
    // The user asked to add a bookmark for this URL (the clipboard banner's Add); a stored URL is
    // edited instead.
    void addUrlRequested(const QString& url);
};

}  // namespace corvat
