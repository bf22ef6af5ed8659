#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace corvat {

// One row of the tag list: the row for every bookmark, the row for bookmarks without tags, or a
// stored tag. A row is known by its kind and title, so a tag titled like a fixed row stays a tag.
struct TagListItem {
    enum class Kind { All, NoTag, Tag };
    Kind kind = Kind::All;
    QString title;  // a tag's title; empty for the fixed rows

    // What the row shows: the localised text of a fixed row, the tag's title.
    QString name() const;
    bool operator==(const TagListItem&) const = default;

    static TagListItem all() { return {Kind::All, {}}; }
    static TagListItem noTag() { return {Kind::NoTag, {}}; }
    static TagListItem tag(const QString& title) { return {Kind::Tag, title}; }
};

// The rows of the tag list as an item model: the display role is the row's name, the tooltip its
// name escaped (tooltips are rich text when they look like it).
class TagListItems final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<TagListItem>& items() const { return items_; }
    const TagListItem& at(int row) const { return items_[std::size_t(row)]; }
    // Replaces every row (a model reset: views lose their selection).
    void setItems(std::vector<TagListItem> items);
    // The first row holding the item, or -1.
    int rowOf(const TagListItem& item) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TagListItem> items_;
};

}  // namespace corvat
