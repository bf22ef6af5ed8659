#pragma once

#include "store/Entities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvat {

// The list's rows: bookmarks by handle, in display order. A row whose bookmark was deleted
// meanwhile gives nothing. Cheap to make for 100,000 rows: the handles live in a table shared
// with the index that made the rows, and each row is a place in it.
class PostRows final {
public:
    using HandleTable = std::vector<ObjectHandle<Post>>;

    PostRows() = default;
    PostRows(std::shared_ptr<const HandleTable> table, std::vector<std::uint32_t> places)
        : table_(std::move(table)), places_(std::move(places)) {}

    std::size_t size() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    ObjectHandle<Post> handle(std::size_t row) const {
        return row < places_.size() ? (*table_)[places_[row]] : ObjectHandle<Post>();
    }
    std::shared_ptr<Post> post(std::size_t row) const { return handle(row).get(); }
    // The row showing the bookmark of the handle, if it is listed and not deleted.
    std::optional<std::size_t> rowOf(const ObjectHandle<Post>& bookmark) const;
    // The same for a bookmark the store may have deleted since the rows were made.
    std::optional<std::size_t> rowShowing(const ObjectHandle<Post>& bookmark) const;
    void remove(std::size_t row);

private:
    std::shared_ptr<const HandleTable> table_;
    std::vector<std::uint32_t> places_;
};

}  // namespace corvat
