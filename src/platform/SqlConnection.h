#pragma once

#include "platform/SqlStatement.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace corvat {

// One SQLite connection, closed with its owner.
class SqlConnection {
public:
    SqlConnection() = default;
    ~SqlConnection() { close(); }
    SqlConnection(SqlConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    SqlConnection& operator=(SqlConnection&& other) noexcept;
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the file with sqlite3_open_v2's flags; false when it cannot be opened, with the reason
    // left in errorText() until close().
    bool open(const QString& path, int flags);
    // A read-only connection for a reader of a file in WAL mode, mapped for reading.
    static SqlConnection openReader(const QString& path);
    void close();

    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    QString errorText() const;

    bool exec(const QString& sql);
    SqlStatement prepare(const QString& sql);  // a null statement when it does not compile
    // The first column of the first row; none without a row or for NULL.
    std::optional<qint64> queryInt(const QString& sql);
    // The same as text; an empty text without a row.
    QString queryText(const QString& sql);
    // Moves what the write-ahead log holds into the database and empties the log's file, unless
    // another connection is writing or still reads an older state: then it does nothing. Never
    // waits. False when the log was not emptied.
    bool emptyWriteAheadLog();
    // Runs body in a write transaction and commits when it returns true; rolls back otherwise.
    // On failure error (when given) says what SQLite said first.
    bool transaction(const std::function<bool()>& body, QString* error = nullptr);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace corvat
