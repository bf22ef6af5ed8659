// A bookmark whose title from the service is ten million characters long, among a thousand
// ordinary ones: a search keystroke and the relayout of the rows it leaves in view, drawn.
//
// p95_ms is the 95th percentile of one keystroke (search, rows, the visible cells filled and
// drawn); the goal is the keystroke's 16 ms.

#include "listwindow/CVTListTableCellView.h"
#include "listwindow/PostSearchIndex.h"
#include "store/Entities.h"

#include "platform/ObjectStore.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace corvat;
using Base = PostSearchIndex::BaseRequest;

namespace {

constexpr int kBookmarks = 1000;
constexpr int kVisibleRows = 12;
constexpr qsizetype kLongTitle = 10'000'000;

struct LongTitleList {
    QTemporaryDir dir;
    ObjectStore store{corvatModel()};
    std::unique_ptr<PostSearchIndex> index;
    LongTitleList() {
        store.setUpStore(dir.filePath(QStringLiteral("Corvat.sqlite")));
        auto user = User::insert(store);
        user->setName(QStringLiteral("bench"));
        auto tag = Tag::insert(store);
        tag->setTitle(QStringLiteral("python"));
        tag->setUser(user.get());
        for (int n = 0; n < kBookmarks; ++n) {
            auto post = Post::insert(store);
            post->setUrl(QStringLiteral("https://example.org/%1").arg(n));
            post->setTitle(n == kBookmarks / 2 ? QStringLiteral("python ") + QString(kLongTitle, QLatin1Char('w'))
                                               : QStringLiteral("python notes %1").arg(n));
            post->setCreatedTime(double(n));
            post->setUser(user.get());
            post->addTagsObject(tag.get());
        }
        if (!store.saveAndWait()) std::abort();
        index = std::make_unique<PostSearchIndex>(store);
        index->refresh();
    }
};

// Typing "pyt", a letter a step: each step searches, lists the rows, and fills and draws the
// cells in view, the long title's among them.
void BM_ListLongTitleKeystroke(benchmark::State& state) {
    static LongTitleList list;
    const QString typed = QStringLiteral("pyt");
    std::vector<std::unique_ptr<CVTListTableCellView>> cells;
    for (int k = 0; k < kVisibleRows; ++k) {
        cells.push_back(std::make_unique<CVTListTableCellView>(false));
        cells.back()->resize(375, 75);
    }
    QImage canvas(375, 75, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    std::size_t rows = 0;
    int length = 0;
    for (auto _ : state) {
        length = length % int(typed.size()) + 1;
        const QString keyword = typed.left(length);
        const auto start = std::chrono::steady_clock::now();
        auto found = list.index->search(keyword);
        const PostRows shown = list.index->rows(Base::AllPosts, {}, found.get());
        rows = shown.size();
        // The rows in view are those around the long title's.
        const std::size_t first = std::min<std::size_t>(std::size_t(kBookmarks / 2 - 3), rows);
        for (std::size_t k = 0; k < cells.size() && first + k < rows; ++k) {
            cells[k]->configure(*shown.post(first + k), false, {});
            cells[k]->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p95_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListLongTitleKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
