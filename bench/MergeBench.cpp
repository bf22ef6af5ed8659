// Merging the full bookmark list into the store, opening a stored file, and the floor they are
// measured against: parsing the same answer alone, and SQLite inserting the same rows alone.
//
//   corvat_bench [--body=FILE] [Google Benchmark flags]
//
// With --body=FILE the benchmarks whose argument is 0 use that posts/all answer.

#include "BookmarkBody.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/ObjectStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <simdjson.h>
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
    for (auto _ : state) {
        simdjson::padded_string padded(answer.constData(), std::size_t(answer.size()));
        auto document = parser.iterate(padded);
        std::size_t total = 0;
        for (auto record : document.get_array()) {
            for (auto field : record.get_object()) {
                std::string_view text;
                if (!field.value().get_string().get(text)) total += text.size();
            }
        }
        benchmark::DoNotOptimize(total);
    }
    setCounters(state, answer);
}

// Floor 2: SQLite inserting the same rows alone, in one transaction, into the same tables.
void BM_FloorInsertAlone(benchmark::State& state) {
    const QByteArray& answer = body(int(state.range(0)));
    PostRecordList records;
    records.parse(answer);
    // The rows as they would be written: the posts, the distinct tags and the links.
    std::map<std::string_view, int> tagIds;
    std::vector<std::pair<int, int>> links;
    for (std::size_t k = 0; k < records.records().size(); ++k) {
        const auto& tags = records.records()[k].tags;
        std::string_view rest = tags ? tags->bytes : std::string_view();
        while (!rest.empty()) {
            const auto space = rest.find(' ');
            const auto piece = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            if (piece.empty()) continue;
            const int id = tagIds.emplace(piece, int(tagIds.size()) + 1).first->second;
            links.emplace_back(int(k) + 1, id);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshStore>();
        fresh->store.reset();
        sqlite3* db = nullptr;
        sqlite3_open(fresh->path().toUtf8().constData(), &db);
        // The store's own settings, so that the floor is measured on the same footing.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192; "
                         "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* post = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Post (id, createdTime, desc, postHash, postMeta, shared, title, toread, url, "
                           "isRepo, user_id) VALUES (?,?,?,?,?,?,?,?,?,1,1)",
                           -1, &post, nullptr);
        int id = 0;
        auto bindText = [](sqlite3_stmt* s, int column, const std::optional<JsonText>& text) {
            if (text) sqlite3_bind_text(s, column, text->bytes.data(), int(text->bytes.size()), SQLITE_STATIC);
            else sqlite3_bind_null(s, column);
        };
        for (const PostRecord& r : records.records()) {
            sqlite3_bind_int64(post, 1, ++id);
            sqlite3_bind_double(post, 2, 1428400800.0);
            bindText(post, 3, r.extended);
            bindText(post, 4, r.hash);
            bindText(post, 5, r.meta);
            sqlite3_bind_int(post, 6, r.shared == "yes");
            bindText(post, 7, r.description);
            sqlite3_bind_int(post, 8, r.toread == "yes");
            bindText(post, 9, r.href);
            sqlite3_step(post);
            sqlite3_reset(post);
        }
        sqlite3_finalize(post);
        sqlite3_stmt* tag = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Tag (id, title, user_id) VALUES (?,?,1)", -1, &tag, nullptr);
        for (const auto& [title, tagId] : tagIds) {
            sqlite3_bind_int64(tag, 1, tagId);
            sqlite3_bind_text(tag, 2, title.data(), int(title.size()), SQLITE_STATIC);
            sqlite3_step(tag);
            sqlite3_reset(tag);
        }
        sqlite3_finalize(tag);
        sqlite3_stmt* link = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO PostTag (post_id, tag_id) VALUES (?,?)", -1, &link, nullptr);
        for (const auto& [postId, tagId] : links) {
            sqlite3_bind_int64(link, 1, postId);
            sqlite3_bind_int64(link, 2, tagId);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        sqlite3_finalize(link);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(records.records().size() + tagIds.size() + links.size());
    setCounters(state, answer);
}

void sizes(benchmark::internal::Benchmark* b) {
    if (!bench::bodyFromCommandLine().isEmpty()) {
        b->Arg(0);
        return;
    }
    b->Arg(1000)->Arg(10000)->Arg(100000);
}

BENCHMARK(BM_FloorParseAlone)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorInsertAlone)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstMerge)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemergeUnchanged)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemergeOnePercentChanged)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStore)->Apply(sizes)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
