/*
 * Applies the same random inserts and erases to an ObjectSet and a std::set and compares return
 * values, size and membership after each step. The objects come from the first part of one shared
 * pool, so the range caps how large the set can grow. At the end the contents are compared as
 * sorted pointers, and the set is cleared and used once more.
 */
#include "platform/ManagedObject.h"
#include "platform/ObjectSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace corvat::test {
namespace {

// Random inserts and erases around the size where the set starts and stops using its position
// index must always agree with a plain std::set.
TEST(ObjectSetTest, AgreesWithAReferenceSetAcrossTheIndexThreshold) {
    std::vector<std::shared_ptr<ManagedObject>> pool;
    for (int i = 0; i < 64; ++i) pool.push_back(std::make_shared<ManagedObject>());

    for (const std::size_t range : {std::size_t(4), std::size_t(20), std::size_t(40), std::size_t(64)}) {
        SCOPED_TRACE(range);
        std::mt19937 random{static_cast<unsigned>(range)};
        ObjectSet set;
        std::set<ManagedObject*> reference;
        for (int step = 0; step < 5000; ++step) {
            ManagedObject* object = pool[random() % range].get();
            // The odds of an insert switch every 500 steps between 70 and 30 in 100, so the set
            // repeatedly fills and drains.
            const bool grow = random() % 100 < (step % 1000 < 500 ? 70 : 30);
            if (grow) {
                EXPECT_EQ(set.insert(object), reference.insert(object).second);
            } else {
                EXPECT_EQ(set.erase(object), reference.erase(object) == 1);
            }
            ASSERT_EQ(set.size(), reference.size());
            ManagedObject* probe = pool[random() % pool.size()].get();
            ASSERT_EQ(set.contains(probe), reference.count(probe) == 1);
        }
        std::vector<ManagedObject*> items = set.items();
        std::sort(items.begin(), items.end());
        EXPECT_TRUE(std::equal(items.begin(), items.end(), reference.begin(), reference.end()));
        set.clear();
        EXPECT_TRUE(set.empty());
        EXPECT_FALSE(set.contains(pool[0].get()));
        EXPECT_TRUE(set.insert(pool[0].get()));
    }
}

}  // namespace
}  // namespace corvat::test
