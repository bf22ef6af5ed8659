/*
 * Keeps the list of rows and feeds it to the table. Changes of filter, search or store end in one
 * rebuild, which asks the index for new rows, swaps them in and reloads the table; the table then
 * calls back for counts, heights and cells. Rows refer to bookmarks that may be deleted before the
 * next reload, so the callbacks cope with a row whose bookmark is gone. The show-URL setting is
 * held as a copy that heights and cells share, and it is read again before either is redone.
 */
#include "listwindow/PostListSource.h"

#include "listwindow/CVTListTableCellView.h"

#include "store/CVTDefaults.h"
#include "store/Entities.h"

#include "platform/ParallelFor.h"

#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>

namespace corvat {

namespace {

constexpr int kHintedRows = 10;
constexpr int kSlideOutMs = 200;

}  // namespace

PostListSource::PostListSource(ObjectStore& store, CVTTableView& table) : table_(table), index_(store) {}

void PostListSource::readShowUrl() { showUrl_ = CVTDefaults::suite()->boolForKey(CVTDefaultsShowUrl); }

// The rows are asked for without filter keys or search result, whatever those members hold.
void PostListSource::load() {
    fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    readShowUrl();
    index_.refresh();
    items_ = index_.rows(fetchRequest_, {}, nullptr);
    table_.reloadData();
}

void PostListSource::reload() {
    index_.refresh();
    rebuild();
}

void PostListSource::rebuild() {
    // The row number only means something in the old rows, so the selected bookmark is taken as a
    // handle before items_ is replaced.
    const int oldRow = table_.selectedRow();
    const ObjectHandle<Post> selected = oldRow >= 0 ? items_.handle(std::size_t(oldRow)) : ObjectHandle<Post>();
    readShowUrl();
    items_ = index_.rows(fetchRequest_, filterKeys_, isSearching_ ? searchResults_.get() : nullptr);
    table_.reloadData();
    if (oldRow < 0) return;
    if (const std::optional<std::size_t> row = items_.rowOf(selected)) {
        table_.selectRow(int(*row));
    } else if (!selected.isAlive() && std::size_t(oldRow) < items_.size()) {
        // With row 2 of 5 deleted, the bookmark that moved up into row 2 is selected; with the
        // last row deleted, its number is past the end and the selection is cleared below.
        table_.selectRow(oldRow);
    } else {
        table_.selectRow(-1);
    }
}

// An empty keyword ends the search: rebuild then passes no result set, so the rows are not
// narrowed by one.
void PostListSource::search(const QString& keyword) {
    isSearching_ = !keyword.isEmpty();
    searchResults_ = index_.search(keyword);
    rebuild();
}

void PostListSource::setBaseRequest(PostSearchIndex::BaseRequest request, const QStringList& filterKeys) {
    fetchRequest_ = request;
    filterKeys_ = filterKeys;
    rebuild();
}

std::shared_ptr<Post> PostListSource::selectedPost() const {
    const int row = table_.selectedRow();
    return row < 0 ? nullptr : items_.post(std::size_t(row));
}

bool PostListSource::selectRowOf(const ObjectHandle<Post>& post) {
    if (!post.isAlive()) return false;
    const std::optional<std::size_t> row = items_.rowOf(post);
    if (!row) return false;
    if (table_.selectedRow() != int(*row)) table_.selectRow(int(*row));
    return true;
}

void PostListSource::removeListedPost(const ObjectHandle<Post>& post) {
    // The store has deleted the bookmark by now: its row is found by handle, alive or not.
    const std::optional<std::size_t> found = items_.rowShowing(post);
    if (!found) return;
    const int row = int(*found);
    // Must come before the reload, while the cell still shows the leaving bookmark.
    slideOutRow(row);
    // Read before the reload and in the old numbering: with row 3 removed, a selected row 5
    // becomes 4 and a selected row 2 stays.
    const int selected = table_.selectedRow();
    // Only the rows are edited here; the index catches up at the next reload.
    items_.remove(*found);
    table_.reloadData();
    // The removed row's selection goes with it; a selection below it moves up with its bookmark.
    table_.selectRow(selected < 0 || selected == row ? -1 : selected > row ? selected - 1 : selected);
}

void PostListSource::slideOutRow(int row) {
    QWidget* cell = table_.cellForRow(row);
    if (!cell || !cell->isVisible()) return;
    // A picture of the row slides out to the right over the list that closed up under it.
    auto* picture = new QLabel(table_.viewport());
    picture->setPixmap(cell->grab());
    picture->setGeometry(cell->geometry());
    picture->show();
    // The viewport owns the picture and the picture owns its animation, so deleting the picture at
    // the end frees both. Without a start value the animation sets out from the position given by
    // setGeometry.
    auto* slide = new QPropertyAnimation(picture, "pos", picture);
    slide->setDuration(kSlideOutMs);
    slide->setEndValue(QPoint(cell->x() + cell->width(), cell->y()));
    QObject::connect(slide, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    slide->start();
}

void PostListSource::setShowShortcutHint(bool shown) {
    showShortcutHint_ = shown;
    refreshVisibleRows();
}

// With row 7 the first in view, rows 7 to 16 get 1 to 10; row 6 and row 17 get 0.
int PostListSource::shortcutHintOfRow(int row) const {
    if (!showShortcutHint_) return 0;
    const int position = row - table_.visibleRows().first;
    return position >= 0 && position < kHintedRows ? position + 1 : 0;
}

void PostListSource::boundsChanged() {
    // The check spares a refill of all visible cells at every scroll step when no hints are up.
    if (showShortcutHint_) setShowShortcutHint(false);
}

// The setting is read first because both the refilled cells and the new heights depend on it.
void PostListSource::refreshCurrentRows() {
    readShowUrl();
    refreshVisibleRows();
    table_.noteHeightsChanged();
}

void PostListSource::refreshVisibleRows() {
    const auto [first, last] = table_.visibleRows();
    // The last row is included; rows without a cell are skipped.
    for (int row = first; row <= last; ++row) {
        if (QWidget* cell = table_.cellForRow(row)) configCell(cell, row);
    }
}

int PostListSource::numberOfRows() const { return int(items_.size()); }

// A plain row is 50 high, one with either tags or a shown URL 75, one with both 90; a repository
// adds 25, up to 115. A deleted bookmark's row takes the plain height. It runs on several threads
// at once from heightsOfRows, so it must not change any member.
int PostListSource::heightOfRow(int row) const {
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    if (!post) return 50;
    const bool tagged = !post->toMany(Post::kTags).empty();
    const int height = tagged ? (showUrl_ ? 90 : 75) : (showUrl_ ? 75 : 50);
    return post->repo() ? height + 25 : height;
}

void PostListSource::heightsOfRows(int first, int count, int* heights) const {
    // Each row's bookmark is its own walk through the heap: a long list is read in parts on a
    // few threads, the store only read meanwhile while this thread, the only one changing it, waits.
    constexpr std::size_t kPerThread = 16384;
    // A negative count is treated as no rows.
    const auto rows = std::size_t(std::max(count, 0));
    parallelForRanges(partsFor(rows, kPerThread), rows, [&](std::size_t from, std::size_t to, int) {
        // heights[k] belongs to row first + k, and the ranges write separate slots, so no lock is
        // needed.
        for (std::size_t k = from; k < to; ++k) heights[k] = heightOfRow(first + int(k));
    });
}

QString PostListSource::identifierOfRow(int row) const {
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    return post && post->repo() ? CVTListTableCellView::kRepoIdentifier : CVTListTableCellView::kPlainIdentifier;
}

QWidget* PostListSource::makeCell(const QString& identifier) {
    return new CVTListTableCellView(identifier == CVTListTableCellView::kRepoIdentifier);
}

void PostListSource::configCell(QWidget* cell, int row) {
    // The cast relies on makeCell, which creates this type for both identifiers.
    auto* view = static_cast<CVTListTableCellView*>(cell);
    if (const std::shared_ptr<Post> post = items_.post(std::size_t(row))) {
        view->configure(
            *post, showUrl_,
            [this](const QString& title) {
                // The handler is looked up at the click, so one set after the cell was filled is
                // used as well.
                if (tagClicked_) tagClicked_(title);
            },
            shortcutHintOfRow(row));
    } else {
        // Deleted since the last reload: the row stays empty until the list is reloaded.
        view->clear();
    }
}

QMenu* PostListSource::menuForRow(int row) {
    if (row < 0 || !menuForPost_) return nullptr;
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    return post ? menuForPost_(post) : nullptr;
}

}  // namespace corvat
