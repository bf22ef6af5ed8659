#include "platform/ChangeJournal.h"

#include <gtest/gtest.h>

#include <map>

namespace corvat::test {
namespace {

// Objects of one entity as the journal sees them: an id and the mark each carries.
class ChangeJournalTest : public ::testing::Test {
protected:
    void touch(qint64 id, std::size_t entitySize = 100) { journal_.note(0, id, marks_[id], entitySize); }

    ChangeJournal::Unread take(int reader, qint64 nextId = 100) {
        std::optional<ChangeJournal::Unread> unread = journal_.take(reader, 0, nextId);
        EXPECT_TRUE(unread.has_value());
        return unread.value_or(ChangeJournal::Unread{});
    }

    ChangeJournal journal_{2};
    std::map<qint64, std::uint64_t> marks_;
};

TEST_F(ChangeJournalTest, EachReaderGetsWhatWasTouchedSinceItLastLookedOnceAndAscending) {
    const int a = journal_.addReader();
    const int b = journal_.addReader();
    EXPECT_TRUE(take(a).everything);  // a first look
    EXPECT_TRUE(take(b).everything);
    for (qint64 id : {7, 3, 7, 5, 3}) touch(id);
    const ChangeJournal::Unread first = take(a, 120);
    EXPECT_FALSE(first.everything);
    EXPECT_EQ(first.ids, std::vector<qint64>({3, 5, 7}));
    EXPECT_EQ(first.knownNextId, 100);
    touch(5);
    touch(9);
    const ChangeJournal::Unread second = take(a, 130);
    EXPECT_EQ(second.ids, std::vector<qint64>({5, 9}));
    EXPECT_EQ(second.knownNextId, 120);
    EXPECT_TRUE(take(a).ids.empty());
    EXPECT_EQ(take(b).ids, std::vector<qint64>({3, 5, 7, 9}));
    // The other entity saw none of it.
    EXPECT_TRUE(journal_.take(a, 1, 1)->everything);
    EXPECT_TRUE(journal_.take(a, 1, 1)->ids.empty());
}

TEST_F(ChangeJournalTest, AReaderThatLooksSeldomIsSentToLookAtEverything) {
    const int seldom = journal_.addReader();
    const int often = journal_.addReader();
    take(seldom);
    take(often);
    // Entity size 0 bounds the journal at 4096 entries; the frequent reader keeps up all along.
    for (qint64 id = 1; id <= 5000; ++id) {
        touch(id, 0);
        const ChangeJournal::Unread unread = take(often);
        ASSERT_FALSE(unread.everything) << id;
        ASSERT_EQ(unread.ids, std::vector<qint64>({id}));
    }
    EXPECT_TRUE(take(seldom).everything);
    touch(1, 0);
    EXPECT_EQ(take(seldom).ids, std::vector<qint64>({1}));
    EXPECT_EQ(take(often).ids, std::vector<qint64>({1}));
}

TEST_F(ChangeJournalTest, ForgettingAndLeavingReaders) {
    EXPECT_FALSE(journal_.hasReaders());
    EXPECT_FALSE(journal_.take(0, 0, 1).has_value());
    const int a = journal_.addReader();
    take(a);
    touch(4);
    journal_.forgetAll();  // as after loading the objects anew
    const ChangeJournal::Unread unread = take(a);
    EXPECT_TRUE(unread.everything);
    EXPECT_TRUE(unread.ids.empty());

    journal_.removeReader(a);
    EXPECT_FALSE(journal_.hasReaders());
    EXPECT_FALSE(journal_.isReader(a));
    EXPECT_FALSE(journal_.take(a, 0, 1).has_value());
    journal_.removeReader(a);  // twice is harmless
    const int b = journal_.addReader();
    EXPECT_EQ(b, a);  // the place is used again, from a first look
    EXPECT_TRUE(take(b).everything);
    touch(4);
    EXPECT_EQ(take(b).ids, std::vector<qint64>({4}));
}

}  // namespace
}  // namespace corvat::test
