#pragma once

#include "listwindow/TagListItems.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <vector>

class QListView;
class QWidget;

namespace corvat {

class CVTTagTableCell;
class ObjectStore;
class TagListViewControllerDelegate;

// The tag column beside the bookmark list: a row for every bookmark ("Tag_All"), a row for the
// bookmarks without tags ("Tag_NO_Tag"), then every stored tag by title, compared without case.
// Several rows can be selected (Ctrl- and Shift-click) and the selection can be empty; every
// change the user makes is reported to the delegate once, as it ends up. The fixed rows never
// stay selected together with other rows. Main thread only.
class TagListViewController final : public QObject {
    Q_OBJECT
public:
    static QColor viewBackgroundColor() { return QColor(52, 73, 94); }
    static QColor tableBackgroundColor() { return QColor(44, 62, 80); }

    // The rows are read at once; the view is made with them.
    explicit TagListViewController(const ObjectStore& store, QObject* parent = nullptr);
    ~TagListViewController() override;

    QWidget* view() const { return view_; }
    QListView* tableView() const { return tableView_; }
    // Not owned: a delegate that goes before the tag list clears it first.
    void setDelegate(TagListViewControllerDelegate* delegate) { delegate_ = delegate; }

    const std::vector<TagListItem>& items() const { return items_->items(); }
    // The selected rows, ascending.
    std::vector<int> selectedRows() const;

    // Reads the tags again, keeping every selected row that is still there. When the selection
    // comes back unchanged nothing is reported; when some of it is gone, what is left is
    // reported, and when all of it is gone the "all" row is selected and reported.
    void reload();

    // Ctrl-Up and Ctrl-Down in the table: the first or the last row alone, scrolled into view.
    void moveToTopPressedInTableView();
    void moveToBottomPressedInTableView();
    // Selects the row holding the item alone and scrolls it into view.
    void selectTag(const TagListItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tableViewSelectionDidChange();
    void report(const std::vector<int>& rows);
    void selectRowsQuietly(const std::vector<int>& rows, int current);
    void selectAlone(int row);

    const ObjectStore& store_;
    TagListItems* items_;
    QPointer<QWidget> view_;
    QListView* tableView_ = nullptr;
    CVTTagTableCell* cell_ = nullptr;
    TagListViewControllerDelegate* delegate_ = nullptr;
    bool quiet_ = false;  // the selection is being changed by the tag list itself
};

}  // namespace corvat
