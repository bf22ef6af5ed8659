#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/ObjectStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// A posts/all answer of `count` bookmarks from number `first` on; `round` changes every
// signature, title and tag, so a bookmark in both of two rounds is refilled.
QByteArray answer(int first, int count, int round) {
    QByteArray json = "[";
    for (int i = first; i < first + count; ++i) {
        if (i > first) json += ',';
        json += QStringLiteral(R"({"href":"https://example.com/%1","description":"Bookmark %1 of round %2",)"
                               R"("extended":"Notes %1","meta":"m%1r%2","hash":"h%1","time":"2015-04-07T10:00:00Z",)"
                               R"("shared":"%3","toread":"no","tags":"r%2t%4 r%2t%5 common"})")
                    .arg(i)
                    .arg(round)
                    .arg(i % 2 ? u"yes"_s : u"no"_s)
                    .arg(i % 40)
                    .arg(i % 7)
                    .toUtf8();
    }
    return json + "]";
}

// Everything the store holds, one sorted line per bookmark and per tag, with their links.
QStringList contents(const ObjectStore& store) {
    QStringList lines;
    for (const auto& post : Post::all(store)) {
        QStringList tags;
        for (const Tag* tag : post->tags()) tags.append(tag->title().value_or(u"-"_s));
        tags.sort();
        lines.append(QStringLiteral("post %1 %2 %3 %4 %5 %6 %7 %8 user=%9 tags=%10")
                         .arg(post->postHash().value_or(u"-"_s), post->url().value_or(u"-"_s),
                              post->title().value_or(u"-"_s), post->desc().value_or(u"-"_s),
                              post->postMeta().value_or(u"-"_s))
                         .arg(post->createdTime().value_or(-1))
                         .arg(post->shared().value_or(false))
                         .arg(post->toread().value_or(false))
                         .arg(post->user() ? post->user()->name().value_or(u"-"_s) : u"none"_s, tags.join(u',')));
    }
    for (const auto& object : store.fetchAllRecords(kTagEntity)) {
        const auto tag = as<Tag>(object);
        QStringList posts;
        for (const Post* post : tag->posts()) posts.append(post->url().value_or(u"-"_s));
        posts.sort();
        lines.append(QStringLiteral("tag %1 user=%2 posts=%3")
                         .arg(tag->title().value_or(u"-"_s),
                              tag->user() ? tag->user()->name().value_or(u"-"_s) : u"none"_s, posts.join(u',')));
    }
    lines.append(QStringLiteral("users %1 repos %2").arg(store.count(kUserEntity)).arg(store.count(kRepoEntity)));
    lines.sort();
    return lines;
}

QString integrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + u' ';
        }
        sqlite3_finalize(statement);
    } else {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return result.trimmed();
}

// The store file with its write-ahead log, when there is one, copied under another name.
void copyStore(const QString& from, const QString& to) {
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) QFile::remove(to + suffix);
    ASSERT_TRUE(QFile::copy(from, to));
    if (QFile::exists(from + u"-wal"_s)) {
        ASSERT_TRUE(QFile::copy(from + u"-wal"_s, to + u"-wal"_s));
    }
}

struct HelperRun {
    bool started = false;  // the helper said it was merging
    qint64 mergeMs = 0;    // from then on until it ended (not killed)
    int exitCode = -1;
};

// Runs the helper on the file; kills it killAfterMs after it started merging, when given.
HelperRun runHelper(const QString& storePath, const QString& answerPath, std::optional<int> killAfterMs) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(CORVAT_MERGE_HELPER), {storePath, answerPath});
    HelperRun run;
    if (!helper.waitForStarted(10000)) return run;
    while (!helper.canReadLine() && helper.waitForReadyRead(60000)) {
    }
    run.started = helper.readLine().trimmed() == "merging";
    QElapsedTimer timer;
    timer.start();
    if (killAfterMs) {
        QThread::msleep(*killAfterMs);
        ::kill(pid_t(helper.processId()), SIGKILL);
    }
    helper.waitForFinished(120000);
    run.mergeMs = timer.elapsed();
    run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    return run;
}

}  // namespace

// A sync killed at any moment of its merge and save leaves a sound file that opens to exactly the
// old or exactly the new bookmarks, tags and links.
TEST(KillDuringSave, LeavesTheOldOrTheNewStoreWhole) {
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(u"old.sqlite"_s);
    const QString answerPath = dir.filePath(u"answer.json"_s);
    QStringList oldContents;
    {
        ObjectStore store(corvatModel());
        ASSERT_TRUE(store.setUpStore(oldPath).ok());
        User::insert(store)->setName(QStringLiteral("alice"));
        PostRecordList list;
        ASSERT_EQ(list.parse(answer(0, 12000, 1)), PostRecordList::Status::Ok);
        ASSERT_TRUE(PostMerge::mergeAll(store, list));
        oldContents = contents(store);
    }
    // The new answer drops a third of the bookmarks, refills a third and adds as many again.
    {
        QFile file(answerPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(answer(4000, 20000, 2));
    }

    // Once to the end, for what the new store holds and how long the merge takes.
    const QString newPath = dir.filePath(u"new.sqlite"_s);
    copyStore(oldPath, newPath);
    const HelperRun full = runHelper(newPath, answerPath, std::nullopt);
    ASSERT_TRUE(full.started);
    ASSERT_EQ(full.exitCode, 0);
    QStringList newContents;
    {
        ObjectStore store(corvatModel());
        ASSERT_TRUE(store.setUpStore(newPath).ok());
        newContents = contents(store);
    }
    ASSERT_NE(newContents, oldContents);

    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", merge of " << full.mergeMs << " ms");
    QRandomGenerator random(seed);
    int old = 0;
    int whole = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const QString path = dir.filePath(QStringLiteral("trial%1.sqlite").arg(trial));
        copyStore(oldPath, path);
        // Anywhere from the start of the merge to a little past its usual end.
        const int killAfterMs = int(random.bounded(qint64(full.mergeMs * 11 / 10 + 1)));
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", killed after " << killAfterMs << " ms");
        const HelperRun killed = runHelper(path, answerPath, killAfterMs);
        ASSERT_TRUE(killed.started);

        EXPECT_EQ(integrityCheck(path), QStringLiteral("ok"));
        ObjectStore store(corvatModel());
        ASSERT_TRUE(store.setUpStore(path).ok());
        const QStringList held = contents(store);
        EXPECT_TRUE(held == oldContents || held == newContents) << "neither old nor new: " << held.size() << " lines";
        old += held == oldContents;
        whole += held == newContents;
    }
    RecordProperty("killedWithOldStore", old);
    RecordProperty("killedWithNewStore", whole);
}
