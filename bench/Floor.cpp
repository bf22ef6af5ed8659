/*
 * Does the bare parsing and SQLite writing of a sync, without the merge, so that each can be
 * timed. rowsOf numbers the tags and links of parsed records, and insertAlone writes them with the
 * posts through a connection from openLikeStore, into tables that must already exist. The rows
 * hold views into the records' text, so the records must outlive them.
 */
#include "Floor.h"

#include "store/Entities.h"

#include "platform/ObjectStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <optional>

namespace corvat::bench {

std::size_t parseAlone(simdjson::ondemand::parser& parser, const QByteArray& answer) {
    // simdjson reads a little past the end of its input, so the answer is copied into a padded
    // buffer; the copy is part of the measured time.
    simdjson::padded_string padded(answer.constData(), std::size_t(answer.size()));
    auto document = parser.iterate(padded);
    std::size_t total = 0;
    for (auto record : document.get_array()) {
        for (auto field : record.get_object()) {
            std::string_view text;
            // A value that is not a string yields an error and adds nothing. Lengths count after
            // unescaping, so \/ adds 1.
            if (!field.value().get_string().get(text)) total += text.size();
        }
    }
    return total;
}

void makeEmptyStore(const QString& path) {
    ObjectStore store(corvatModel());
    store.setUpStore(path);
    User::insert(store)->setName(QStringLiteral("bench"));
    if (!store.saveAndWait()) std::abort();
}

// Ids start at 1 and follow first appearance: records tagged "a b" and "b c" give a=1, b=2, c=3
// and links (1,1), (1,2), (2,2), (2,3).
FloorRows rowsOf(PostRecordList& records) {
    FloorRows rows;
    auto& [tagIds, links] = rows;
    for (std::size_t k = 0; k < records.records().size(); ++k) {
        const auto& tags = records.records()[k].tags;
        std::string_view rest = tags ? tags->bytes : std::string_view();
        while (!rest.empty()) {
            const auto space = rest.find(' ');
            const auto piece = rest.substr(0, space);
            // Without the npos case, npos + 1 would wrap to 0 and the last tag would be read for
            // ever.
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            if (piece.empty()) continue;
            // For a known tag emplace inserts nothing and returns the entry with its first id.
            const int id = tagIds.emplace(piece, int(tagIds.size()) + 1).first->second;
            links.emplace_back(int(k) + 1, id);
        }
    }
    return rows;
}

// The caller must close the connection. WAL mode stays with the file, but the other settings hold
// only for this connection.
sqlite3* openLikeStore(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The store's own settings, so that the floor is measured on the same footing.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192; "
                 "PRAGMA mmap_size=268435456;",
                 nullptr, nullptr, nullptr);
    return db;
}

std::size_t insertAlone(sqlite3* db, PostRecordList& records, const FloorRows& rows) {
    const auto& [tagIds, links] = rows;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* post = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Post (id, createdTime, desc, postHash, postMeta, shared, title, toread, url, "
                       "isRepo, user_id) VALUES (?,?,?,?,?,?,?,?,?,1,1)",
                       -1, &post, nullptr);
    int id = 0;
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay in place
    // while it is bound.
    auto bindText = [](sqlite3_stmt* s, int column, const std::optional<JsonText>& text) {
        if (text) sqlite3_bind_text(s, column, text->bytes.data(), int(text->bytes.size()), SQLITE_STATIC);
        else sqlite3_bind_null(s, column);
    };
    for (const PostRecord& r : records.records()) {
        // Counts from 1 in record order, matching the post ids rowsOf put in the links.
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
        // A reset keeps the old bindings, which is why absent texts are bound to null explicitly.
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
    return records.records().size() + tagIds.size() + links.size();
}

}  // namespace corvat::bench
