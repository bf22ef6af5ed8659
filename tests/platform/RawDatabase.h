/*
 * Lets a test open a database file over an SQLite connection of its own and see what the file
 * really holds, apart from the code under test. Queries go through column(), which gives text;
 * value() takes the first entry of that and number() converts it, so errors and empty results
 * reach the test as plain values. fileBytes() reads a whole file, for comparing its contents
 * before and after an action.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace corvat::test {

// A second, plain SQLite connection to look at a store's file from outside.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool exec(const QString& sql) {
        return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The first column of every row, as text ("NULL" for no value).
    QStringList column(const QString& sql, int column = 0) {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        // A statement that does not prepare gives the single entry "error", which number() turns
        // into 0, just as it does NULL and an empty result.
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {QStringLiteral("error")};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                values << QStringLiteral("NULL");
            } else {
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            }
        }
        sqlite3_finalize(statement);
        return values;
    }

    QString value(const QString& sql) {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.first();
    }

    long long number(const QString& sql) { return value(sql).toLongLong(); }

    // table_info gives one row per column of the table, with its position in field 0 and its name
    // in field 1, hence the 1.
    QStringList columnNames(const QString& table) {
        return column(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), 1);
    }

private:
    sqlite3* db_ = nullptr;
};

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace corvat::test
