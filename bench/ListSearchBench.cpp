// The list window's keyword search, tag filter and reload on a store of 100,000 bookmarks and
// 10,000 tags (2.6 tags a bookmark), as a synced account holds them. Each benchmark first checks
// that the index lists exactly what the plain scan of the store lists.
//
// The counters p95_ms give the 95th percentile of one step (a keystroke, a filter change, a
// reload); the goals are 16 ms, 5 ms and 50 ms.

#include "BookmarkBody.h"

#include "listwindow/PlainPostScan.h"
#include "listwindow/PostSearchIndex.h"
#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/ObjectStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace corvat;
using Base = PostSearchIndex::BaseRequest;

namespace {

constexpr int kBookmarks = 100000;
constexpr int kTags = 10000;

bool merge(ObjectStore& store, const QByteArray& answer) {
    PostRecordList records;
    if (records.parse(answer) != PostRecordList::Status::Ok) return false;
    return PostMerge::mergeAll(store, records).has_value();
}

// One synced store for all the benchmarks, with the list's index built on it.
struct SyncedList {
    QTemporaryDir dir;
    ObjectStore store{corvatModel()};
    std::unique_ptr<PostSearchIndex> index;
    SyncedList() {
        store.setUpStore(dir.filePath(QStringLiteral("Corvat.sqlite")));
        User::insert(store)->setName(QStringLiteral("bench"));
        merge(store, bench::makeAllPostsBody(kBookmarks, kTags));
        index = std::make_unique<PostSearchIndex>(store);
        index->refresh();
    }
    static SyncedList& shared() {
        static SyncedList list;
        return list;
    }
};

std::vector<qint64> ids(const PostRows& rows) {
    std::vector<qint64> result;
    result.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        result.push_back(rows.post(row) ? rows.post(row)->objectId() : -1);
    return result;
}

// The index's rows against the plain scan's for one state of the list.
bool sameAsPlainScan(SyncedList& list, Base base, const QStringList& filter, const QString* keyword) {
    std::shared_ptr<const PostSearchIndex::Found> found;
    QSet<qint64> plainFound;
    if (keyword) {
        found = list.index->search(*keyword);
        plainFound = PlainPostScan::search(list.store, *keyword);
    }
    return ids(list.index->rows(base, filter, found.get())) ==
           PlainPostScan::rows(list.store, base, filter, keyword ? &plainFound : nullptr);
}

struct Percentile {
    std::vector<double> ms;
    template <class Step>
    void time(Step step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    void report(benchmark::State& state, std::size_t rows) {
        std::sort(ms.begin(), ms.end());
        state.counters["p95_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
        state.counters["rows"] = double(rows);
    }
};

// Typing "python notes 42", one character a step, each step searching and rebuilding the rows.
void BM_ListSearchKeystroke(benchmark::State& state) {
    SyncedList& list = SyncedList::shared();
    const QString typed = QStringLiteral("python notes 42 データ");
    for (const QString& keyword :
         {QStringLiteral("py"), QStringLiteral("python notes"), QStringLiteral("42"), QStringLiteral("%_")}) {
        if (!sameAsPlainScan(list, Base::AllPosts, {}, &keyword))
            return state.SkipWithError("differs from the plain scan");
    }
    Percentile percentile;
    std::size_t rows = 0;
    int length = 0;
    for (auto _ : state) {
        length = length % int(typed.size()) + 1;
        const QString keyword = typed.left(length);
        percentile.time([&] {
            auto found = list.index->search(keyword);
            rows = list.index->rows(Base::AllPosts, {}, found.get()).size();
        });
    }
    percentile.report(state, rows);
}
BENCHMARK(BM_ListSearchKeystroke)->Unit(benchmark::kMillisecond);

// A long text pasted into the search field: two hundred words, a dozen of them distinct.
void BM_ListSearchPastedKeyword(benchmark::State& state) {
    SyncedList& list = SyncedList::shared();
    QString pasted;
    for (int i = 0; i < 20; ++i) pasted += QStringLiteral("the python notes of the day, and the notes on python ");
    if (!sameAsPlainScan(list, Base::AllPosts, {}, &pasted)) return state.SkipWithError("differs from the plain scan");
    Percentile percentile;
    std::size_t rows = 0;
    for (auto _ : state) {
        percentile.time([&] {
            auto found = list.index->search(pasted);
            rows = list.index->rows(Base::AllPosts, {}, found.get()).size();
        });
    }
    percentile.report(state, rows);
}
BENCHMARK(BM_ListSearchPastedKeyword)->Unit(benchmark::kMillisecond);

// Choosing tags in turn: a common one, a rare one, two together, one without a stored tag.
void BM_ListTagFilterChange(benchmark::State& state) {
    SyncedList& list = SyncedList::shared();
    const QList<QStringList> filters = {{QStringLiteral("rust-0")},
                                        {QStringLiteral("typography-9999")},
                                        {QStringLiteral("rust-0"), QStringLiteral("design-1")},
                                        {QStringLiteral("nothing-here")},
                                        {}};
    for (const QStringList& filter : filters) {
        if (!sameAsPlainScan(list, Base::AllPosts, filter, nullptr))
            return state.SkipWithError("differs from the plain scan");
    }
    Percentile percentile;
    std::size_t rows = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const QStringList& filter = filters[next++ % (filters.size() - 1)];
        percentile.time([&] { rows = list.index->rows(Base::AllPosts, filter, nullptr).size(); });
    }
    percentile.report(state, rows);
}
BENCHMARK(BM_ListTagFilterChange)->Unit(benchmark::kMillisecond);

// A sync that changed every hundredth bookmark's title, then the list's reload.
void BM_ListReloadAfterSync(benchmark::State& state) {
    SyncedList& list = SyncedList::shared();
    const QByteArray original = bench::makeAllPostsBody(kBookmarks, kTags);
    const QByteArray changed = bench::makeAllPostsBody(kBookmarks, kTags, 100);
    Percentile percentile;
    std::size_t rows = 0;
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        merge(list.store, (flip = !flip) ? changed : original);
        state.ResumeTiming();
        percentile.time([&] {
            list.index->refresh();
            rows = list.index->rows(Base::AllPosts, {}, nullptr).size();
        });
    }
    const QString keyword = QStringLiteral("changed");
    if (!sameAsPlainScan(list, Base::AllPosts, {}, nullptr) || !sameAsPlainScan(list, Base::AllPosts, {}, &keyword)) {
        return state.SkipWithError("differs from the plain scan");
    }
    percentile.report(state, rows);
}
BENCHMARK(BM_ListReloadAfterSync)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first rows of a list window opened on the synced store: the index built from nothing.
void BM_ListFirstRows(benchmark::State& state) {
    SyncedList& list = SyncedList::shared();
    Percentile percentile;
    std::size_t rows = 0;
    for (auto _ : state) {
        percentile.time([&] {
            PostSearchIndex index(list.store);
            rows = index.rows(Base::AllPosts, {}, nullptr).size();
        });
    }
    percentile.report(state, rows);
}
BENCHMARK(BM_ListFirstRows)->Unit(benchmark::kMillisecond);

}  // namespace
