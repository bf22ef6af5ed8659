#include "listwindow/TagListItems.h"

#include "controls/DisplayText.h"
#include "platform/StringTable.h"

namespace corvat {

QString TagListItem::name() const {
    switch (kind) {
    case Kind::All: return StringTable::text("Tag_All");
    case Kind::NoTag: return StringTable::text("Tag_NO_Tag");
    case Kind::Tag: break;
    }
    return title;
}

void TagListItems::setItems(std::vector<TagListItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int TagListItems::rowOf(const TagListItem& item) const {
    // The fixed rows come first, so they are found without a walk.
    if (item.kind == TagListItem::Kind::All) return items_.empty() ? -1 : 0;
    if (item.kind == TagListItem::Kind::NoTag) return items_.size() < 2 ? -1 : 1;
    for (std::size_t row = 2; row < items_.size(); ++row) {
        if (items_[row] == item) return int(row);
    }
    return -1;
}

int TagListItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant TagListItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TagListItem& item = at(index.row());
    switch (role) {
    case Qt::DisplayRole: return item.name();
    case Qt::ToolTipRole: {
        const QString name = displayText(item.name());
        if (name.isEmpty()) return {};
        return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(name.toHtmlEscaped());
    }
    default: return {};
    }
}

}  // namespace corvat
