/*
 * Checks PostSearchIndex against PlainPostScan, a direct scan of the same store that serves as the
 * reference. A query has two steps: search() turns a keyword into a set of found posts, and rows()
 * combines that set with a base request and a tag filter into an ordered list. The fixture's
 * titles() runs both steps both ways and compares the ids, so a test that drops its result still
 * checks something. The store is changed between queries, saved or not, and the index has to
 * follow without being told. The last test also compares a table's row heights with those of its
 * data source.
 */
#include "ListTestStore.h"

#include "listwindow/CVTTableView.h"
#include "listwindow/PlainPostScan.h"
#include "listwindow/PostListSource.h"
#include "listwindow/PostSearchIndex.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::ListTestStore;
using Base = PostSearchIndex::BaseRequest;

namespace {

// Seven bookmarks whose times fix the order newest first: Plain 50, the Tokyo title 40, snake_case
// 30, 100% pure 20, Coffee 10, NOTES 5, and last the one with neither title nor time. "100% pure"
// is the one without tags.
class PostSearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed so that the results do not vary with the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        data.post(QStringLiteral("Coffee brewing notes"), 10, {QStringLiteral("food")});
        data.post(QStringLiteral("100% pure"), 20);
        data.post(QStringLiteral("snake_case style"), 30, {QStringLiteral("code"), QStringLiteral("style")});
        data.post(QStringLiteral("東京の天気"), 40, {QStringLiteral("travel")});
        auto plain = data.post(QStringLiteral("Plain"), 50, {QStringLiteral("code")});
        // "coffee" stands in this description but not in the title or the tag, so a search that
        // finds this post has looked too far.
        plain->setDesc(QStringLiteral("coffee in the description only"));
        data.post(QStringLiteral("NOTES"), 5, {QStringLiteral("food"), QStringLiteral("code")});
        data.post(std::nullopt, std::nullopt, {QStringLiteral("food")});
    }

    // The titles of the rows, checked against the plain scan of the store on the way.
    QStringList titles(Base base, const QStringList& filter, const std::optional<QString>& keyword) {
        // Stays null without a keyword, which tells rows() not to restrict by search. An empty
        // keyword is a different case: it does go through search() and yields a set.
        std::shared_ptr<const PostSearchIndex::Found> found;
        QSet<qint64> plainFound;
        if (keyword) {
            found = index.search(*keyword);
            plainFound = PlainPostScan::search(*data.store, *keyword);
        }
        const auto rows = index.rows(base, filter, found.get());
        std::vector<qint64> ids;
        QStringList result;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            auto post = rows.post(row);
            // A row can outlive its bookmark and then gives null. The failure is recorded and the
            // loop goes on, so the remaining rows are still compared.
            if (!post) {
                ADD_FAILURE() << "a row holds a deleted bookmark";
                continue;
            }
            // Ids are compared because titles can repeat or be missing. As both sides are vectors,
            // the order is checked along with the contents.
            ids.push_back(post->objectId());
            result.append(post->title().value_or(QStringLiteral("<none>")));
        }
        EXPECT_EQ(ids, PlainPostScan::rows(*data.store, base, filter, keyword ? &plainFound : nullptr));
        return result;
    }

    // Declared before the index, which reads from this store and so must be destroyed first. The
    // index already exists when SetUp() adds the posts.
    ListTestStore data;
    PostSearchIndex index{*data.store};
};

// Tags narrow and words widen: a post must carry all the known tags of the filter, but one word of
// the keyword is enough. A filter title that no tag has drops out, so {nope, style} acts as
// {style} and leaves the snake_case row. "COFFEE notes" finds the brewing title by both words and
// NOTES by one.
TEST_F(PostSearchIndexTest, FilterSearchAndBaseRequestCombine) {
    const QString coffee = QStringLiteral("Coffee brewing notes");
    const QString percent = QStringLiteral("100% pure");
    const QString snake = QStringLiteral("snake_case style");
    const QString tokyo = QStringLiteral("東京の天気");
    const QString plain = QStringLiteral("Plain");
    const QString notes = QStringLiteral("NOTES");
    const QString none = QStringLiteral("<none>");
    const struct {
        const char* name;
        Base base;
        QStringList filter;
        std::optional<QString> keyword;
        QStringList expected;
    } rows[] = {
        {"everything, newest first, no time last",
         Base::AllPosts,
         {},
         std::nullopt,
         {plain, tokyo, snake, percent, coffee, notes, none}},
        {"empty keyword lifts the search",
         Base::AllPosts,
         {},
         QString(),
         {plain, tokyo, snake, percent, coffee, notes, none}},
        {"untagged only", Base::PostsWithoutTags, {}, std::nullopt, {percent}},
        {"one tag", Base::AllPosts, {u"code"_s}, std::nullopt, {plain, snake, notes}},
        {"two tags: both carried", Base::AllPosts, {u"code"_s, u"food"_s}, std::nullopt, {notes}},
        {"unknown tag title constrains nothing",
         Base::AllPosts,
         {u"nope"_s},
         std::nullopt,
         {plain, tokyo, snake, percent, coffee, notes, none}},
        {"unknown title beside a known one", Base::AllPosts, {u"nope"_s, u"style"_s}, std::nullopt, {snake}},
        {"tag titles compare exactly",
         Base::AllPosts,
         {u"Code"_s},
         std::nullopt,
         {plain, tokyo, snake, percent, coffee, notes, none}},
        {"any case, any token, title or tag", Base::AllPosts, {}, QStringLiteral("COFFEE notes"), {coffee, notes}},
        {"the description is not searched", Base::AllPosts, {}, QStringLiteral("description"), {}},
        {"tag title matches", Base::AllPosts, {}, QStringLiteral("trav"), {tokyo}},
        {"percent is a plain character", Base::AllPosts, {}, QStringLiteral("%"), {percent}},
        {"underscore is a plain character", Base::AllPosts, {}, QStringLiteral("_"), {snake}},
        {"spaces only find nothing", Base::AllPosts, {}, QStringLiteral("   "), {}},
        {"CJK keyword split into words", Base::AllPosts, {}, QStringLiteral("東京天気"), {tokyo}},
        {"search within the tag filter", Base::AllPosts, {u"food"_s}, QStringLiteral("notes"), {coffee, notes}},
        {"search within the untagged", Base::PostsWithoutTags, {}, QStringLiteral("pure"), {percent}},
        {"untagged and a search that finds only tagged", Base::PostsWithoutTags, {}, QStringLiteral("coffee"), {}},
        {"untagged base and a tag filter", Base::PostsWithoutTags, {u"code"_s}, std::nullopt, {}},
    };
    for (const auto& row : rows) {
        // The row's name is printed on a failure, since the loop gives the same source line for
        // each case.
        EXPECT_EQ(titles(row.base, row.filter, row.keyword), row.expected) << row.name;
    }
}

TEST_F(PostSearchIndexTest, FollowsChangesInTheStore) {
    // This query makes the index read the store first, so the changes below meet an index already
    // in use.
    EXPECT_EQ(titles(Base::AllPosts, {}, QStringLiteral("plain")), QStringList{QStringLiteral("Plain")});
    for (const auto& post : Post::all(*data.store)) {
        if (post->title() == QStringLiteral("Plain")) post->setTitle(QStringLiteral("Renamed"));
        // Moves NOTES from the oldest dated place to the newest; the order expected below depends
        // on it.
        if (post->title() == QStringLiteral("NOTES")) post->setCreatedTime(100);
        if (post->title() == QStringLiteral("100% pure")) post->addTagsObject(data.tag(QStringLiteral("code")).get());
    }
    data.post(QStringLiteral("plain again"), 60, {QStringLiteral("new")});
    // The tag is renamed and its post is not touched, yet the post must stop matching "trav".
    data.tag(QStringLiteral("travel"))->setTitle(QStringLiteral("trips"));
    EXPECT_EQ(titles(Base::AllPosts, {}, QStringLiteral("plain")), QStringList{QStringLiteral("plain again")});
    EXPECT_EQ(titles(Base::AllPosts, {}, QStringLiteral("trav")), QStringList{});
    EXPECT_EQ(titles(Base::AllPosts, {QStringLiteral("code")}, std::nullopt),
              (QStringList{QStringLiteral("NOTES"), QStringLiteral("Renamed"), QStringLiteral("snake_case style"),
                           QStringLiteral("100% pure")}));
    // The one untagged post was given the tag "code" above, so none is left.
    EXPECT_EQ(titles(Base::PostsWithoutTags, {}, std::nullopt), QStringList{});
    ASSERT_TRUE(data.store->saveAndWait());
    // Seven from the fixture and one added; saving must neither lose nor repeat a row.
    EXPECT_EQ(titles(Base::AllPosts, {}, std::nullopt).size(), 8);
}

// A row list may be kept while bookmarks are deleted. It keeps its length, and the row of a
// deleted bookmark gives null, as does a row past the end.
TEST_F(PostSearchIndexTest, RowsOfDeletedBookmarksAreGoneNotDangling) {
    auto rows = index.rows(Base::AllPosts, {}, nullptr);
    ASSERT_EQ(rows.size(), 7u);
    // rowOf() undoes handle() for a living row; below, for a deleted one, it has no answer.
    EXPECT_EQ(rows.rowOf(rows.handle(3)), 3u);
    auto newest = rows.post(0);
    ASSERT_TRUE(newest);
    data.store->deleteRecord(newest.get());
    // Gives up the test's own reference, so the checks below do not rest on a record the test
    // itself keeps alive.
    newest.reset();
    EXPECT_FALSE(rows.handle(0).isAlive());
    EXPECT_FALSE(rows.post(0));
    EXPECT_FALSE(rows.rowOf(rows.handle(0)));
    EXPECT_FALSE(rows.post(99));
    ASSERT_TRUE(data.store->saveAndWait());
    // Asked again because the save carries the deletion through; the handle must stay dead
    // afterwards too.
    EXPECT_FALSE(rows.handle(0).isAlive());
    // The deleted bookmark was Plain, the newest with the tag "code", so two of the three remain.
    EXPECT_EQ(titles(Base::AllPosts, {QStringLiteral("code")}, std::nullopt),
              (QStringList{QStringLiteral("snake_case style"), QStringLiteral("NOTES")}));
}

// A found set keeps the posts that matched when search() ran. rows() can add nothing to it, even
// though a post stored later would match the same keyword.
TEST_F(PostSearchIndexTest, SearchResultIsASnapshot) {
    auto found = index.search(QStringLiteral("coffee"));
    data.post(QStringLiteral("More coffee"), 70);
    auto rows = index.rows(Base::AllPosts, {}, found.get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.post(0)->title(), QStringLiteral("Coffee brewing notes"));
    // The temporary set lives until the end of the whole expression, so the pointer is valid
    // during the call of rows().
    EXPECT_EQ(index.rows(Base::AllPosts, {}, index.search(QStringLiteral("coffee")).get()).size(), 2u);
    // An empty keyword takes every bookmark stored at that moment, and not the ones after it.
    auto all = index.search(QString());
    data.post(QStringLiteral("Later"), 80);
    // Eight were stored when the empty search ran: seven from the fixture and "More coffee".
    // "Later" is missing here but counts below, where no set restricts the rows.
    EXPECT_EQ(index.rows(Base::AllPosts, {}, all.get()).size(), 8u);
    EXPECT_EQ(index.rows(Base::AllPosts, {}, nullptr).size(), 9u);
}

// Upper case and either way of writing an accent must lead to the same letters: "CAFE" with a
// combining acute finds the title with a single é. The accent itself is kept, so "creme" does not
// find "crème".
TEST_F(PostSearchIndexTest, TextInEitherNormalFormIsFound) {
    const QString composed = QString::fromUtf8("Caf\u00e9 society");          // é as one character
    const QString decomposed = QString::fromUtf8("Cre\u0300me brul\u00e9e");  // è as e and a grave accent
    data.post(composed, 60);
    data.post(decomposed, 70);
    data.post(QStringLiteral("Tagged"), 80, {QString::fromUtf8("re\u0301sume\u0301")});
    const struct {
        const char* name;
        QString keyword;
        QStringList expected;
    } rows[] = {
        {"decomposed keyword, composed title", QString::fromUtf8("CAFE\u0301"), {composed}},
        {"composed keyword, decomposed title", QString::fromUtf8("cr\u00e8me"), {decomposed}},
        {"both decomposed", QString::fromUtf8("cre\u0300me"), {decomposed}},
        {"composed keyword, decomposed tag title", QString::fromUtf8("R\u00c9SUM\u00c9"), {QStringLiteral("Tagged")}},
        {"the accent still counts", QStringLiteral("creme"), {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(titles(Base::AllPosts, {}, row.keyword), row.expected) << row.name;
    }
    // A title changed to another normal form after the index was built.
    for (const auto& post : Post::all(*data.store)) {
        // QString compares code units, so this picks just the post whose title is still composed.
        // The text stays the same to a reader while the stored characters change.
        if (post->title() == composed) post->setTitle(composed.normalized(QString::NormalizationForm_D));
    }
    // Only the count is checked, because the title that comes back is now the decomposed string
    // and would not equal the composed one.
    EXPECT_EQ(titles(Base::AllPosts, {}, QString::fromUtf8("caf\u00e9")).size(), 1);
}

TEST(PostSearchNeedles, EachDistinctTokenIsLookedForOnce) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    using Needles = std::vector<std::string>;
    // Tokens are compared after folding and kept in the order of their first appearance. "COFFEE"
    // and the last "coffee" add nothing, and the comma is a token of its own.
    EXPECT_EQ(PostSearchIndex::searchNeedles(QStringLiteral("coffee Notes COFFEE notes, coffee")),
              (Needles{"coffee", "notes", ","}));
    // Needles are UTF-8 in composed form: both spellings end as the bytes C3 A9 for é, and so as
    // one needle.
    EXPECT_EQ(PostSearchIndex::searchNeedles(QString::fromUtf8("caf\u00e9 CAFE\u0301")), Needles{"caf\xc3\xa9"});
    EXPECT_EQ(PostSearchIndex::searchNeedles(QStringLiteral("   ")), Needles{});
    // A long pasted keyword: ten thousand tokens, two words.
    QString pasted;
    // Repeats are dropped before the search, so the number of needles grows with the distinct
    // words and not with the length of the pasted text.
    for (int i = 0; i < 5000; ++i) pasted += QStringLiteral("lorem Ipsum ");
    EXPECT_EQ(PostSearchIndex::searchNeedles(pasted), (Needles{"lorem", "ipsum"}));
}

// Rounds of mixed changes, each followed by queries checked against the plain scan: the index
// takes in only what changed, and must end where a scan of the store ends. Titles run past the
// search's 32-byte steps, change length or keep it, lose their text or gain non-ASCII letters.
TEST_F(PostSearchIndexTest, KeepsMatchingThePlainScanThroughRoundsOfChanges) {
    // A fixed seed, so that a failing round can be run again. It must not be zero: the shifts and
    // XORs below would then give zero for ever.
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    // Gives a number from 0 to below - 1. The bound must not be zero, as it is the divisor of the
    // remainder.
    const auto next = [&seed](std::uint64_t below) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return int(seed % below);
    };
    const QStringList words = {u"Alpha"_s, u"beta"_s,          u"Gamma"_s, u"Éclair"_s,
                               u"東京"_s,  u"delta-epsilon"_s, u"zz"_s,    u"a"_s};
    // One title in ten or so is missing; the others have one to twelve words, repeats allowed.
    const auto title = [&]() -> std::optional<QString> {
        if (next(10) == 0) return std::nullopt;
        QStringList parts;
        for (int k = 0, count = 1 + next(12); k < count; ++k) parts << words[next(words.size())];
        return parts.join(QLatin1Char(' '));
    };
    // Just twenty different times for sixty or more posts, so many are equal and the order among
    // equals is compared as well.
    const auto time = [&]() -> std::optional<double> {
        if (next(8) == 0) return std::nullopt;
        return double(next(20));
    };
    const auto tagTitle = [&] { return QStringLiteral("t%1").arg(next(12)); };
    for (int k = 0; k < 60; ++k) data.post(title(), time(), {tagTitle()});

    // Chosen to match inside words too: "ta-e" lies within "delta-epsilon", "pha be" gives parts
    // of two words, and "t1" is also found in the tags t10 and t11.
    const std::vector<std::optional<QString>> keywords = {std::nullopt, u"a"_s,    u"zz"_s, u"éclair gamma"_s,
                                                          u"東京"_s,    u"ta-e"_s, u"t1"_s, u"pha be"_s};
    const QList<QStringList> filters = {{}, {u"t3"_s}, {u"t1"_s, u"t2"_s}};
    for (int round = 0; round < 12; ++round) {
        const auto posts = Post::all(*data.store);
        for (const auto& post : posts) {
            // Values 6 to 11 change nothing, so about half the posts stay as they were in a round
            // and the index has to keep them right beside the changed ones.
            switch (next(12)) {
            case 0: post->setTitle(title()); break;
            case 1: post->setCreatedTime(time()); break;
            case 2: post->addTagsObject(data.tag(tagTitle()).get()); break;
            case 3: post->removeAllTags(); break;
            // Deleting here does not disturb the loop, which runs over its own list of shared
            // pointers.
            case 4: data.store->deleteRecord(post.get()); break;
            case 5:
                if (const auto text = post->title(); text && !text->isEmpty()) {
                    QString same = *text;
                    // Exchanges the first character for another, so the title differs while its
                    // count of characters does not. A change noticed by length alone would be
                    // missed.
                    same[0] = same[0] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
                    post->setTitle(same);
                }
                break;
            default: break;
            }
        }
        // Adds none to seven posts. The two tag titles are drawn separately and may be the same,
        // so a tag given twice is covered too.
        for (int k = next(8); k > 0; --k) data.post(title(), time(), {tagTitle(), tagTitle()});
        if (round % 3 == 1) {
            const auto tags = data.store->fetchAllRecords(kTagEntity);
            data.store->deleteRecord(tags[std::size_t(next(tags.size()))].get());
            const auto& renamed = tags[std::size_t(next(tags.size()))];
            // The second draw may hit the tag just deleted, hence the check. With the "x" the new
            // title matches none of the filters, so the tag's posts drop out of them.
            if (!renamed->isDeleted()) renamed->setText(Tag::kTitle, tagTitle() + QStringLiteral("x"));
        }
        // Saves in the even rounds only, so the odd ones are queried with changes still pending.
        if (round % 2 == 0) {
            ASSERT_TRUE(data.store->saveAndWait());
        }
        for (const auto& keyword : keywords) {
            for (const QStringList& filter : filters) {
                SCOPED_TRACE(::testing::Message()
                             << "round " << round << " keyword " << keyword.value_or(u"<none>"_s).toStdString()
                             << " filter " << filter.join(u',').toStdString());
                // The returned titles are not needed: the comparison with the plain scan happens
                // inside. Eight keywords, three filters and two bases make 48 queries a round.
                titles(Base::AllPosts, filter, keyword);
                titles(Base::PostsWithoutTags, filter, keyword);
            }
        }
    }
}

// A store large enough that the index reads it in parts on several threads and folds its titles
// while the rows are already out, and the table takes the rows' heights in parts: the rows, a
// search asked while the titles may still be folding, a change after it, and every row's height
// are those of the plain, one-at-a-time ways.
TEST_F(PostSearchIndexTest, ALargeStoreReadInPartsAnswersAsThePlainScan) {
    std::vector<std::shared_ptr<Tag>> tags;
    // The forty tags are made once and shared, so the loop below need not look a tag up by title
    // for each post.
    for (int k = 0; k < 40; ++k) tags.push_back(data.tag(QStringLiteral("t%1").arg(k)));
    std::vector<std::shared_ptr<Post>> posts;
    for (int k = 0; k < 40000; ++k) {
        auto post = Post::insert(*data.store);
        // Every eleventh title starts with a non-ASCII letter, which spreads such titles over the
        // whole store and not over one stretch of it.
        post->setTitle(k % 11 ? QStringLiteral("title %1").arg(k) : QStringLiteral("Éclair %1").arg(k));
        if (k % 13) post->setCreatedTime(double(k % 997));
        post->setUser(data.user.get());
        // Gives a post k % 4 tags: post 3 gets tags 3, 10 and 17, while every fourth post stays
        // untagged. Steps of 7 keep the tags of one post distinct.
        for (int t = 0; t < k % 4; ++t) post->addTagsObject(tags[std::size_t((k + t * 7) % 40)].get());
        posts.push_back(post);
    }
    titles(Base::AllPosts, {}, std::nullopt);
    // Asked right after the first rows, with no wait, to catch the titles while they may still be
    // being folded.
    titles(Base::AllPosts, {}, QStringLiteral("éclair 12"));
    titles(Base::PostsWithoutTags, {QStringLiteral("t7")}, QStringLiteral("99"));
    // One title changed and one post deleted after the store was read in parts; the next query
    // must show both.
    posts[5]->setTitle(QStringLiteral("Renamed"));
    data.store->deleteRecord(posts[6].get());
    EXPECT_EQ(titles(Base::AllPosts, {}, QStringLiteral("renamed")), QStringList{QStringLiteral("Renamed")});

    CVTTableView table;
    PostListSource source(*data.store, table);
    // The table is given its source before load(), and the row counts are compared straight after
    // it with no events processed in between.
    table.setDataSource(&source);
    source.load();
    ASSERT_EQ(table.numberOfRows(), source.numberOfRows());
    for (int row = 0; row < source.numberOfRows(); ++row) {
        // Compares the height the table holds with the one the source gives for that row alone.
        // The assertion stops at the first difference, where an expectation could report tens of
        // thousands.
        ASSERT_EQ(table.rectOfRow(row).height(), source.heightOfRow(row)) << "row " << row;
    }
}

}  // namespace
