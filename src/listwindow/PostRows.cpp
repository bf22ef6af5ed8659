#include "listwindow/PostRows.h"

namespace corvat {

std::optional<std::size_t> PostRows::rowOf(const ObjectHandle<Post>& bookmark) const {
    return bookmark.isAlive() ? rowShowing(bookmark) : std::nullopt;
}

std::optional<std::size_t> PostRows::rowShowing(const ObjectHandle<Post>& bookmark) const {
    for (std::size_t row = 0; row < places_.size(); ++row) {
        if ((*table_)[places_[row]] == bookmark) return row;
    }
    return std::nullopt;
}

void PostRows::remove(std::size_t row) {
    if (row < places_.size()) places_.erase(places_.begin() + std::ptrdiff_t(row));
}

}  // namespace corvat
