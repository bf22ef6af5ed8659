#pragma once

#include <QStringList>

namespace corvat {

class TagListViewController;

// What the tag list tells the list window about its selection; the list window turns it into its
// tag filter.
class TagListViewControllerDelegate {
public:
    virtual ~TagListViewControllerDelegate() = default;

    // The selection became empty, or the "all" row alone is selected.
    virtual void tagListViewControllerDidSelectAll(TagListViewController* tagList) = 0;
    // The untagged row alone is selected.
    virtual void tagListViewControllerDidSelectNoTag(TagListViewController* tagList) = 0;
    // One tag row alone, or several tag rows, are selected: their titles in row order.
    virtual void tagListViewControllerDidSelectTags(TagListViewController* tagList, const QStringList& titles) = 0;
};

}  // namespace corvat
