#include "listwindow/TagListViewController.h"

#include "listwindow/CVTTagTableCell.h"
#include "listwindow/FilledView.h"
#include "listwindow/TagListViewControllerDelegate.h"
#include "platform/KeyPosition.h"
#include "platform/ObjectStore.h"
#include "store/Entities.h"

#include <QHash>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace corvat {

namespace {

constexpr int kPanelWidth = 100;

std::vector<TagListItem> readItems(const ObjectStore& store) {
    const auto tags = store.fetchAllSorted(kTagEntity, Tag::kTitle, true);
    std::vector<TagListItem> items;
    items.reserve(tags.size() + 2);
    items.push_back(TagListItem::all());
    items.push_back(TagListItem::noTag());
    for (const auto& object : tags)
        items.push_back(TagListItem::tag(static_cast<const Tag&>(*object).title().value_or(QString())));
    return items;
}

}  // namespace

TagListViewController::TagListViewController(const ObjectStore& store, QObject* parent)
    : QObject(parent), store_(store), items_(new TagListItems(this)) {
    items_->setItems(readItems(store_));

    view_ = new FilledView(QStringLiteral("TagListViewController"), viewBackgroundColor());
    view_->resize(kPanelWidth, 400);

    tableView_ = new QListView(view_);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->setUniformItemSizes(true);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette tablePalette = tableView_->palette();
    tablePalette.setColor(QPalette::Base, tableBackgroundColor());
    tableView_->setPalette(tablePalette);
    tableView_->viewport()->setAutoFillBackground(true);
    cell_ = new CVTTagTableCell(tableView_);
    tableView_->setItemDelegate(cell_);
    tableView_->setModel(items_);
    tableView_->installEventFilter(this);
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TagListViewController::tableViewSelectionDidChange);

    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView_);
}

TagListViewController::~TagListViewController() {
    delegate_ = nullptr;
    delete view_.data();
}

std::vector<int> TagListViewController::selectedRows() const {
    std::vector<int> rows;
    const QModelIndexList indexes = tableView_->selectionModel()->selectedIndexes();
    rows.reserve(std::size_t(indexes.size()));
    for (const QModelIndex& index : indexes) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TagListViewController::reload() {
    std::vector<TagListItem> remembered;
    for (const int row : selectedRows()) remembered.push_back(items_->at(row));
    const QModelIndex current = tableView_->selectionModel()->currentIndex();
    const std::optional<TagListItem> currentItem =
        current.isValid() ? std::optional(items_->at(current.row())) : std::nullopt;

    // The reset clears the view's selection; it is put back by hand below.
    quiet_ = true;
    items_->setItems(readItems(store_));
    quiet_ = false;

    QHash<QString, int> tagRows;
    const auto rowOf = [&](const TagListItem& item) {
        if (item.kind != TagListItem::Kind::Tag) return items_->rowOf(item);
        if (tagRows.isEmpty()) {
            const auto& items = items_->items();
            for (std::size_t row = items.size(); row-- > 2;) tagRows.insert(items[row].title, int(row));
        }
        return tagRows.value(item.title, -1);
    };
    std::vector<int> restored;
    for (const TagListItem& item : remembered) {
        if (const int row = rowOf(item); row >= 0) restored.push_back(row);
    }
    std::sort(restored.begin(), restored.end());
    restored.erase(std::unique(restored.begin(), restored.end()), restored.end());
    int currentRow = currentItem ? rowOf(*currentItem) : -1;
    if (restored.empty() && !remembered.empty()) restored = {0};  // everything chosen is gone: all bookmarks
    if (restored.empty()) currentRow = -1;
    else if (std::find(restored.begin(), restored.end(), currentRow) == restored.end()) currentRow = restored.back();
    selectRowsQuietly(restored, currentRow);

    // Only a selection that came back different is a choice the list window has to hear of.
    bool unchanged = restored.size() == remembered.size();
    for (std::size_t i = 0; unchanged && i < restored.size(); ++i) {
        unchanged = std::find(remembered.begin(), remembered.end(), items_->at(restored[i])) != remembered.end();
    }
    if (!unchanged) report(restored);
}

void TagListViewController::selectRowsQuietly(const std::vector<int>& rows, int current) {
    QItemSelection selection;
    for (const int row : rows) {
        const QModelIndex index = items_->index(row);
        selection.select(index, index);
    }
    quiet_ = true;
    QItemSelectionModel* model = tableView_->selectionModel();
    if (current >= 0) model->setCurrentIndex(items_->index(current), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    quiet_ = false;
}

void TagListViewController::tableViewSelectionDidChange() {
    if (quiet_) return;
    std::vector<int> rows = selectedRows();
    if (rows.size() >= 2 && rows.front() <= 1) {
        // The fixed rows are choices of their own: with other rows they are dropped.
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](int row) { return row <= 1; }), rows.end());
        const QModelIndex current = tableView_->selectionModel()->currentIndex();
        selectRowsQuietly(rows, current.isValid() && current.row() > 1 ? current.row() : -1);
    }
    report(rows);
}

void TagListViewController::report(const std::vector<int>& rows) {
    if (!delegate_) return;
    if (rows.empty() || (rows.size() == 1 && rows.front() == 0)) {
        delegate_->tagListViewControllerDidSelectAll(this);
        return;
    }
    if (rows.size() == 1 && rows.front() == 1) {
        delegate_->tagListViewControllerDidSelectNoTag(this);
        return;
    }
    QStringList titles;
    for (const int row : rows) titles.append(items_->at(row).title);
    delegate_->tagListViewControllerDidSelectTags(this, titles);
}

void TagListViewController::selectAlone(int row) {
    if (row < 0 || row >= items_->rowCount()) return;
    const QModelIndex index = items_->index(row);
    tableView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tableView_->scrollTo(index);
}

void TagListViewController::moveToTopPressedInTableView() { selectAlone(0); }

void TagListViewController::moveToBottomPressedInTableView() { selectAlone(items_->rowCount() - 1); }

void TagListViewController::selectTag(const TagListItem& item) { selectAlone(items_->rowOf(item)); }

bool TagListViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableView_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool command = (KeyPosition::modifierFlags(key) & KeyPosition::Command) != 0;
        const int code = KeyPosition::keyCode(key);
        if (command && code == KeyPosition::UpArrow) {
            moveToTopPressedInTableView();
            return true;
        }
        if (command && code == KeyPosition::DownArrow) {
            moveToBottomPressedInTableView();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvat
