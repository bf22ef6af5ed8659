/*
 * Checks the helpers that split work over threads, by letting the parts record what they did and
 * comparing the records after the call returns. The calling thread takes part 0 itself, so one
 * part needs no second thread. Records shared by the parts are guarded by a mutex; elsewhere each
 * part writes only elements of its own.
 */
#include "platform/ParallelFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace corvat::test {
namespace {

TEST(ParallelForTest, CallsEveryPartOnceEachOnAThreadOfItsOwn) {
    struct Case {
        int parts;
        int expected;  // fewer than one part counts as one
    };
    for (const Case& c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{7, 7}}) {
        SCOPED_TRACE(c.parts);
        std::mutex mutex;
        std::vector<int> calls(std::size_t(c.expected), 0);
        std::vector<int> seenParts;
        std::set<std::thread::id> threads;
        std::thread::id first;
        parallelFor(c.parts, [&](int part, int parts) {
            std::lock_guard lock(mutex);
            seenParts.push_back(parts);
            // A failed ASSERT here leaves only the lambda, which is enough to keep a bad part
            // number from indexing past the end of calls.
            ASSERT_GE(part, 0);
            ASSERT_LT(part, c.expected);
            ++calls[std::size_t(part)];
            threads.insert(std::this_thread::get_id());
            if (part == 0) first = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, std::vector<int>(std::size_t(c.expected), 1));
        EXPECT_EQ(seenParts, std::vector<int>(std::size_t(c.expected), c.expected));
        EXPECT_EQ(threads.size(), std::size_t(c.expected));
        EXPECT_EQ(first, std::this_thread::get_id());
    }
}

TEST(ParallelForTest, ReturnsOnlyOnceEveryPartIsDone) {
    std::vector<int> results(4, 0);
    parallelFor(4, [&](int part, int) {
        // Part 0 finishes at once and part 3 after 60 ms, so a return that did not wait would
        // leave zeros in results.
        if (part != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * part));
        results[std::size_t(part)] = part + 1;
    });
    EXPECT_EQ(results, std::vector<int>({1, 2, 3, 4}));
}

// The ranges of the parts cover every item once, in order of the parts; the part count follows
// the items and stays within one and eight.
TEST(ParallelForTest, RangesCoverEveryItemOnce) {
    struct Case {
        int parts;
        std::size_t count;
    };
    // With 3 parts for 2 items at least one range is empty, and 100001 items over 4 parts leave a
    // remainder of 1.
    for (const Case c : {Case{1, 0}, Case{1, 5}, Case{3, 2}, Case{3, 10}, Case{4, 100001}}) {
        SCOPED_TRACE(testing::Message() << c.parts << " parts of " << c.count);
        std::vector<int> seen(c.count, 0);
        std::vector<std::pair<std::size_t, std::size_t>> ranges(std::size_t(c.parts));
        parallelForRanges(c.parts, c.count, [&](std::size_t from, std::size_t to, int part) {
            ranges[std::size_t(part)] = {from, to};
            for (std::size_t k = from; k < to; ++k) ++seen[k];
        });
        EXPECT_EQ(seen, std::vector<int>(c.count, 1));
        EXPECT_EQ(ranges.front().first, 0u);
        EXPECT_EQ(ranges.back().second, c.count);
        for (std::size_t part = 1; part < ranges.size(); ++part) EXPECT_EQ(ranges[part].first, ranges[part - 1].second);
    }
    EXPECT_EQ(partsFor(0, 16384), 1);
    EXPECT_EQ(partsFor(16383, 16384), 1);
    // 100000000 / 16384 is about 6103, far above the cap, so only the bounds are checked.
    EXPECT_GE(partsFor(100000000, 16384), 1);
    EXPECT_LE(partsFor(100000000, 16384), 8);
}

}  // namespace
}  // namespace corvat::test
