/*
 * Keeps one SQLite handle that a single object owns: open() sets it, a move passes it on, and
 * close() clears it. Queries, statements and transactions all run on that handle, with queryInt()
 * and queryText() going through prepare(). After a failed open() the handle may still be set so
 * that errorText() can be read, so a true operator bool alone does not prove that opening worked.
 */
#include "platform/SqlConnection.h"

#include <QFile>

#include <sqlite3.h>

namespace corvat {

namespace {

// Another connection (a second instance of the program) may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 250;

}  // namespace

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

bool SqlConnection::open(const QString& path, int flags) {
    close();
    // SQLite hands out a connection even when opening fails, to carry the reason.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) return false;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return true;
}

SqlConnection SqlConnection::openReader(const QString& path) {
    SqlConnection reader;
    if (!reader.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)) {
        // Drops the handle kept for the error text, so the caller gets a connection that tests
        // false.
        reader.close();
        return reader;
    }
    reader.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    return reader;
}

void SqlConnection::close() {
    // Statements made by prepare() have to be gone by now: sqlite3_close refuses a connection that
    // still has unfinalized ones.
    if (db_) sqlite3_close(std::exchange(db_, nullptr));
}

bool SqlConnection::emptyWriteAheadLog() {
    // With the timeout at zero a busy database is reported at once; the usual timeout is put back
    // whatever the result.
    sqlite3_busy_timeout(db_, 0);
    const int result = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return result == SQLITE_OK;
}

QString SqlConnection::errorText() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

bool SqlConnection::exec(const QString& sql) {
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqlStatement SqlConnection::prepare(const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    return SqlStatement(statement);
}

std::optional<qint64> SqlConnection::queryInt(const QString& sql) {
    SqlStatement statement = prepare(sql);
    if (!statement || statement.step() != SQLITE_ROW || statement.isNull(0)) return std::nullopt;
    return statement.int64(0);
}

QString SqlConnection::queryText(const QString& sql) {
    SqlStatement statement = prepare(sql);
    if (!statement || statement.step() != SQLITE_ROW) return {};
    return statement.text(0);
}

bool SqlConnection::transaction(const std::function<bool()>& body, QString* error) {
    auto fail = [&](bool rollback) {
        // The text is taken before ROLLBACK, which would replace it with its own outcome.
        if (error) *error = errorText();
        if (rollback) exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // IMMEDIATE takes the write lock here, so a competing writer shows up before body has run;
    // nothing has begun then, and nothing is rolled back.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(false);
    if (!body()) return fail(true);
    // A COMMIT that fails as busy leaves the transaction open, hence the rollback.
    if (!exec(QStringLiteral("COMMIT"))) return fail(true);
    return true;
}

}  // namespace corvat
