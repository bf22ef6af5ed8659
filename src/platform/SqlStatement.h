#pragma once

#include "platform/EntityModel.h"

#include <QString>

#include <sqlite3.h>

#include <utility>

namespace corvat {

// One prepared SQLite statement, finalized with its owner. Parameters and columns count as SQLite
// counts them: parameters from 1, columns from 0.
class SqlStatement {
public:
    SqlStatement() = default;
    explicit SqlStatement(sqlite3_stmt* statement) : statement_(statement) {}
    ~SqlStatement() { sqlite3_finalize(statement_); }
    SqlStatement(SqlStatement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
    SqlStatement& operator=(SqlStatement&& other) noexcept {
        if (this != &other) {
            sqlite3_finalize(statement_);
            statement_ = std::exchange(other.statement_, nullptr);
        }
        return *this;
    }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    void bind(int parameter, qint64 value) { sqlite3_bind_int64(statement_, parameter, value); }
    void bindNull(int parameter) { sqlite3_bind_null(statement_, parameter); }
    // A text is bound without a copy: it has to stay as it is until the statement has run.
    void bind(int parameter, const AttributeValue& value);

    // SQLITE_ROW while there are rows, then SQLITE_DONE or an error.
    int step() { return sqlite3_step(statement_); }
    // Steps a statement that returns no rows and makes it ready for the next use.
    bool run() {
        const int rc = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        return rc == SQLITE_DONE;
    }

    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    qint64 int64(int column) const { return sqlite3_column_int64(statement_, column); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                                 sqlite3_column_bytes(statement_, column));
    }
    // The column as an attribute of the type; no value for NULL.
    AttributeValue value(int column, AttributeType type) const {
        if (isNull(column)) return {};
        switch (type) {
        case AttributeType::Text: return text(column);
        case AttributeType::Double: return sqlite3_column_double(statement_, column);
        case AttributeType::Bool: return sqlite3_column_int64(statement_, column) != 0;
        }
        return {};
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace corvat
