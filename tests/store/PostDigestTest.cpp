#include "support/store/StoreTestContext.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/HexDigest.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct TextCase {
    const char* name;
    std::optional<QString> text;
    bool compact;  // kept as its 16 bytes
};

// The texts a hash or signature can be: the service's form and everything next to it.
const TextCase kTexts[] = {
    {"lowercase hex", u"0123456789abcdef0fedcba987654321"_s, true},
    {"all zero", u"00000000000000000000000000000000"_s, true},
    {"all f", u"ffffffffffffffffffffffffffffffff"_s, true},
    {"uppercase hex", u"0123456789ABCDEF0FEDCBA987654321"_s, false},
    {"one uppercase digit", u"0123456789abcdef0fedcba98765432A"_s, false},
    {"31 digits", u"0123456789abcdef0fedcba98765432"_s, false},
    {"33 digits", u"0123456789abcdef0fedcba9876543210"_s, false},
    {"'/' just below '0'", u"01234567/9abcdef0fedcba987654321"_s, false},
    {"':' just above '9'", u"0123456789abcdef:fedcba987654321"_s, false},
    {"'`' just below 'a'", u"`123456789abcdef0fedcba987654321"_s, false},
    {"'g' just above 'f'", u"0123456789abcdefgfedcba987654321"_s, false},
    {"a digit's code unit with a high byte", u"0123456789abcdef0fedcba98765432\u0131"_s, false},
    {"non-ASCII", u"0123456789abcdef0fedcba9876543é1"_s, false},
    {"empty", u""_s, false},
    {"none", std::nullopt, false},
};

std::optional<QString> columnText(const QString& path, const char* column) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT typeof(") + column + "), " + column + " FROM Post";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    std::optional<QString> result;
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (type == "text") {
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                   sqlite3_column_bytes(statement, 1));
    } else {
        EXPECT_EQ(type, "null");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

QByteArray jsonString(const QString& text) {
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c.unicode() < 0x80) out += char(c.unicode());
        else out += QString(c).toUtf8();
    }
    return out + "\"";
}

QByteArray record(const QString& url, const std::optional<QString>& hash, const std::optional<QString>& meta) {
    QByteArray text = "{\"href\":" + jsonString(url);
    if (hash) text += ",\"hash\":" + jsonString(*hash);
    if (meta) text += ",\"meta\":" + jsonString(*meta);
    return text + "}";
}

int merge(ObjectStore& store, const std::vector<QByteArray>& records) {
    QByteArray body = "[";
    for (std::size_t k = 0; k < records.size(); ++k) body += (k ? "," : "") + records[k];
    PostRecordList list;
    EXPECT_EQ(list.parse(body + "]"), PostRecordList::Status::Ok);
    return PostMerge::mergeAll(store, list).value_or(-1);
}

// url|hash|meta of every stored post, in store order.
QStringList snapshot(const ObjectStore& store) {
    QStringList lines;
    for (const auto& post : Post::all(store))
        lines.append(post->url().value_or(u"-"_s) + u'|' + post->postHash().value_or(u"-"_s) + u'|' +
                     post->postMeta().value_or(u"-"_s));
    return lines;
}

}  // namespace

TEST(PostDigest, EveryTextComesBackAsItWasSetSavedAndLoaded) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text && HexDigest::fromText(QStringView(*c.text)).has_value(), c.compact);
        test::StoreTestContext context;
        auto post = Post::insert(*context.store);
        post->setPostHash(c.text);
        post->setPostMeta(c.text);
        EXPECT_EQ(std::holds_alternative<HexDigest>(post->value(Post::kPostHash)), c.compact);
        EXPECT_EQ(post->postHash(), c.text);
        EXPECT_EQ(post->postMeta(), c.text);
        EXPECT_EQ(post->hasText(Post::kPostHash), c.text.has_value());
        post->setPostMeta(c.text);  // the same text again is no change
        ASSERT_TRUE(context.store->saveAndWait());
        EXPECT_EQ(columnText(context.storePath(), "postHash"), c.text);
        EXPECT_EQ(columnText(context.storePath(), "postMeta"), c.text);
        const auto reopened = context.reopen();
        const auto loaded = Post::all(*reopened).at(0);
        EXPECT_EQ(std::holds_alternative<HexDigest>(loaded->value(Post::kPostMeta)), c.compact);
        EXPECT_EQ(loaded->postHash(), c.text);
        EXPECT_EQ(loaded->postMeta(), c.text);
        // Other text attributes keep every text as text.
        loaded->setTitle(c.text);
        EXPECT_EQ(loaded->textPointer(Post::kTitle) != nullptr, c.text.has_value());
        EXPECT_EQ(loaded->title(), c.text);
    }
}

TEST(PostDigest, ReceivedTextsAreStoredAsTheyStand) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        test::StoreTestContext context;
        const QString url = u"https://example.com/p"_s;
        // The hash always there (records without one are passed over); the signature as the case.
        ASSERT_EQ(merge(*context.store, {record(url, c.text.value_or(u"h"_s), c.text)}), 1);
        EXPECT_EQ(snapshot(*context.store),
                  QStringList{url + u'|' + c.text.value_or(u"h"_s) + u'|' + c.text.value_or(u"-"_s)});
        // The same answer again changes nothing but a bookmark without a signature, which counts as changed.
        EXPECT_EQ(merge(*context.store, {record(url, c.text.value_or(u"h"_s), c.text)}), c.text ? 0 : 1);
        EXPECT_EQ(snapshot(*context.reopen()), snapshot(*context.store));
    }
}

// Hashes of every form side by side: the merge walks them in the texts' code-unit order, whatever
// form each is held in, and a signature changed in any form is seen.
TEST(PostDigest, MixedFormsMergeInTextOrder) {
    std::vector<QString> hashes;
    for (const TextCase& c : kTexts) {
        if (c.text && !c.text->isEmpty()) hashes.push_back(*c.text);
    }
    hashes.push_back(u"0123456789abcdef0fedcba987654320"_s);  // next to the first, compact
    hashes.push_back(u"0"_s);                                 // a prefix of several
    // Signatures of every form: compact, uppercase, short, non-ASCII, empty.
    const QString metas[] = {*kTexts[0].text, *kTexts[3].text, *kTexts[5].text, *kTexts[12].text, u""_s};
    auto answer = [&](int round) {
        std::vector<QByteArray> records;
        for (std::size_t k = 0; k < hashes.size(); ++k) {
            // Round 1 changes every third signature, to one of another form.
            const bool changed = round == 1 && k % 3 == 0;
            const QString& meta = metas[(k + (changed ? 1 : 0)) % 5];
            records.push_back(record(u"https://example.com/%1"_s.arg(k), hashes[k], meta));
        }
        std::reverse(records.begin(), records.end());
        return records;
    };
    test::StoreTestContext context;
    EXPECT_EQ(merge(*context.store, answer(0)), int(hashes.size()));
    // New bookmarks are made in hash order.
    QStringList madeOrder;
    for (const auto& post : Post::all(*context.store)) madeOrder.append(post->postHash().value());
    QStringList textOrder(hashes.begin(), hashes.end());
    std::sort(textOrder.begin(), textOrder.end());  // QString's < compares code units
    EXPECT_EQ(madeOrder, textOrder);
    const int everyThird = int((hashes.size() + 2) / 3);
    EXPECT_EQ(merge(*context.store, answer(1)), everyThird);  // kept from the last merge
    EXPECT_EQ(merge(*context.store, answer(1)), 0);
    EXPECT_EQ(merge(*context.store, answer(0)), everyThird);
    const QStringList inARow = snapshot(*context.store);

    // One hash gone and one new: the full walk, from the order kept from the last merge, gives
    // what a merge into a new store gives.
    std::vector<QByteArray> changed = answer(0);
    changed.erase(changed.begin() + 2);
    changed.push_back(record(u"https://example.com/new"_s, u"0123456789abcdef0fedcba9876543"_s + u"2f", u"m"_s));
    EXPECT_EQ(merge(*context.store, changed), 1);
    test::StoreTestContext fromScratch;
    EXPECT_EQ(merge(*fromScratch.store, changed), int(hashes.size()));
    QStringList a = snapshot(*context.store), b = snapshot(*fromScratch.store);
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);
    EXPECT_EQ(snapshot(*context.reopen()), snapshot(*context.store));
    (void)inARow;
}
