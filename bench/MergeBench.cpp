// Merging the full bookmark list into the store, opening a stored file, and the floor they are
// measured against: parsing the same answer alone, and SQLite inserting the same rows alone.
//
//   corvat_bench [--body=FILE] [Google Benchmark flags]
//
// With --body=FILE the benchmarks whose argument is 0 use that posts/all answer.

#include "BookmarkBody.h"
#include "Floor.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/ObjectStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

const QByteArray& body(int count, int changedEvery = 0) {
    if (count == 0) return bench::bodyFromCommandLine();
    static std::map<std::pair<int, int>, QByteArray> bodies;
    auto& cached = bodies[{count, changedEvery}];
    if (cached.isEmpty()) cached = bench::makeAllPostsBody(count, 10000, changedEvery);
    return cached;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A new store file with its account, as right after sign-in.
struct FreshStore {
    QTemporaryDir dir;
    std::unique_ptr<ObjectStore> store = std::make_unique<ObjectStore>(corvatModel());
    FreshStore() {
        store->setUpStore(dir.filePath(u"Corvat.sqlite"_s));
        User::insert(*store)->setName(QStringLiteral("bench"));
        if (!store->saveAndWait()) std::abort();
    }
    QString path() const { return dir.filePath(u"Corvat.sqlite"_s); }
};

int mergeBody(ObjectStore& store, const QByteArray& answer) {
    PostRecordList records;
    if (records.parse(answer) != PostRecordList::Status::Ok) return -1;
    return PostMerge::mergeAll(store, records).value_or(-1);
}

void setCounters(benchmark::State& state, const QByteArray& answer) {
    state.counters["bytes"] = double(answer.size());
    state.counters["peak_rss_MB"] = peakMegabytes();
}

// (a) First merge into an empty store: parse, merge and save.
void BM_FirstMerge(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshStore>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergeBody(*fresh->store, answer));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    setCounters(state, answer);
}

// (b) Merging the same, unchanged answer again.
void BM_RemergeUnchanged(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    FreshStore fresh;
    mergeBody(*fresh.store, answer);
    for (auto _ : state) benchmark::DoNotOptimize(mergeBody(*fresh.store, answer));
    setCounters(state, answer);
}

// (c) Merging an answer in which 1% of the bookmarks changed (alternating, so each round changes 1%).
void BM_RemergeOnePercentChanged(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray& original = body(count);
    const QByteArray& changed = body(count, 100);
    FreshStore fresh;
    mergeBody(*fresh.store, original);
    bool flip = false;
    int changes = 0;
    for (auto _ : state) {
        flip = !flip;
        changes = mergeBody(*fresh.store, flip ? changed : original);
    }
    state.counters["changed"] = changes;
    setCounters(state, original);
}

// (d) Opening a stored file: every object loaded.
void BM_OpenStore(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    FreshStore fresh;
    mergeBody(*fresh.store, answer);
    fresh.store.reset();
    for (auto _ : state) {
        auto store = std::make_unique<ObjectStore>(corvatModel());
        benchmark::DoNotOptimize(store->setUpStore(fresh.path()).ok());
        state.PauseTiming();  // closing is not part of opening
        store.reset();
        state.ResumeTiming();
    }
    setCounters(state, answer);
}

// Floor 1: simdjson reading every text of every record, and nothing else.
void BM_FloorParseAlone(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    simdjson::ondemand::parser parser;
    for (auto _ : state) benchmark::DoNotOptimize(bench::parseAlone(parser, answer));
    setCounters(state, answer);
}

// Floor 2: SQLite inserting the same rows alone, in one transaction, into the same tables.
void BM_FloorInsertAlone(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    PostRecordList records;
    records.parse(answer);
    const bench::FloorRows rows = bench::rowsOf(records);
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshStore>();
        fresh->store.reset();
        sqlite3* db = bench::openLikeStore(fresh->path());
        state.ResumeTiming();
        written = bench::insertAlone(db, records, rows);
        state.PauseTiming();
        sqlite3_close(db);
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(written);
    setCounters(state, answer);
}

void sizes(benchmark::internal::Benchmark* b) {
    if (!bench::bodyFromCommandLine().isEmpty()) {
        b->Arg(0);
        return;
    }
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

// Registered once the command line is read: the sizes depend on whether it named a body.
void registerMergeBenchmarks() {
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"BM_FloorParseAlone", BM_FloorParseAlone},
        {"BM_FloorInsertAlone", BM_FloorInsertAlone},
        {"BM_FirstMerge", BM_FirstMerge},
        {"BM_RemergeUnchanged", BM_RemergeUnchanged},
        {"BM_RemergeOnePercentChanged", BM_RemergeOnePercentChanged},
        {"BM_OpenStore", BM_OpenStore}};
    for (const auto& [name, function] : benchmarks)
        benchmark::RegisterBenchmark(name, function)->Apply(sizes)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int k = 0; k < argc; ++k) {
        const QByteArray argument(argv[k]);
        if (argument.startsWith("--body=")) {
            QFile file(QString::fromLocal8Bit(argument.mid(7)));
            if (!file.open(QIODevice::ReadOnly)) {
                fprintf(stderr, "cannot read %s\n", argument.mid(7).constData());
                return 2;
            }
            bench::bodyFromCommandLine() = file.readAll();
        } else {
            rest.push_back(argv[k]);
        }
    }
    int restCount = int(rest.size());
    // The list benchmarks fill and draw cells; without a display they draw off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(restCount, rest.data());
    registerMergeBenchmarks();
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
