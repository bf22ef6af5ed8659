#pragma once

#include "store/PostRecord.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

struct sqlite3;

namespace corvat::bench {

// The floor a sync is measured against, each part alone.

// simdjson reading every text of every record of a posts/all answer, and nothing else, with a
// parser kept from one run to the next; the total length of the texts read.
std::size_t parseAlone(simdjson::ondemand::parser& parser, const QByteArray& answer);

// The rows a list of records is written as: the posts (the records), the distinct tags and the
// links between them.
struct FloorRows {
    std::map<std::string_view, int> tagIds;
    std::vector<std::pair<int, int>> links;  // post id, tag id
};
FloorRows rowsOf(PostRecordList& records);

// A store file (its tables made, its account inserted) opened with the store's own settings.
sqlite3* openLikeStore(const QString& path);

// SQLite inserting the rows into an open store file in one transaction. The number of rows.
std::size_t insertAlone(sqlite3* db, PostRecordList& records, const FloorRows& rows);

// A new store file at `path` with its tables and account, as right after sign-in.
void makeEmptyStore(const QString& path);

}  // namespace corvat::bench
