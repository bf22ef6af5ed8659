#include "listwindow/FilterBarLayout.h"

#include <gtest/gtest.h>

using namespace corvat;
using F = FilterBarLayout;
using Place = F::Place;

namespace {

TEST(FilterBarLayoutTest, FlowFillsRowsUpToTheBarWidthLessTwentyFive) {
    const struct {
        const char* name;
        std::vector<int> widths;
        int barWidth;
        std::vector<Place> places;
        int rows;
        int nextX;
    } cases[] = {
        {"none", {}, 200, {}, 0, 10},
        {"one row", {50, 60}, 200, {{10, 0}, {60, 0}}, 1, 120},
        // 10 + 50 + 115 = 175 = 200 - 25 is still inside; one more point is not.
        {"exactly at the limit", {50, 115}, 200, {{10, 0}, {60, 0}}, 1, 175},
        {"one past the limit", {50, 116}, 200, {{10, 0}, {10, 1}}, 2, 126},
        {"three rows", {100, 100, 100}, 200, {{10, 0}, {10, 1}, {10, 2}}, 3, 110},
        // A pill wider than the bar gets a row of its own; it never leaves a row empty.
        {"wider than the bar first", {500, 40}, 200, {{10, 0}, {10, 1}}, 2, 50},
        {"wider than the bar later", {40, 500, 40}, 200, {{10, 0}, {10, 1}, {10, 2}}, 3, 50},
    };
    for (const auto& c : cases) {
        const F::Flow flow = F::flow(c.widths, c.barWidth);
        EXPECT_EQ(flow.places, c.places) << c.name;
        EXPECT_EQ(flow.rows, c.rows) << c.name;
        EXPECT_EQ(flow.nextX, c.nextX) << c.name;
    }
}

TEST(FilterBarLayoutTest, AnAddedPillGoesOnTheLastRowUpToTheBarWidthLessTwenty) {
    const F::Flow oneRow = F::flow({50}, 200);
    // 60 + 120 = 180 = 200 - 20 stays on the row; the re-flow then moves it down (limit 175).
    const F::Flow stays = F::append(oneRow, 120, 200);
    EXPECT_EQ(stays.places.back(), (Place{60, 0}));
    EXPECT_EQ(stays.rows, 1);
    EXPECT_EQ(F::flow({50, 120}, 200).rows, 2);
    const F::Flow opens = F::append(oneRow, 121, 200);
    EXPECT_EQ(opens.places.back(), (Place{10, 1}));
    EXPECT_EQ(opens.rows, 2);
    EXPECT_EQ(opens.nextX, 131);
    // The first pill of a bar never opens a row, however wide.
    const F::Flow first = F::append({}, 900, 200);
    EXPECT_EQ(first.places.back(), (Place{10, 0}));
    EXPECT_EQ(first.rows, 1);
}

TEST(FilterBarLayoutTest, RowsAreTwentyFiveApartAndTheTopRowNeverMoves) {
    EXPECT_EQ(F::barHeight(1), 33);
    EXPECT_EQ(F::barHeight(2), 58);
    EXPECT_EQ(F::barHeight(3), 83);
    // A one-row bar: the pill 7 above the bottom edge, 18 high.
    EXPECT_EQ(F::pillFrame({10, 0}, 40, 1), QRect(10, 33 - 7 - 18, 40, 18));
    // The top row is at the same height in a bar of any size, for added and re-flowed pills alike.
    for (int rows = 1; rows <= 4; ++rows) {
        EXPECT_EQ(F::pillFrame({10, 0}, 40, rows).y(), 8) << rows;
        EXPECT_EQ(F::pillFrame({10, rows - 1}, 40, rows).bottom(), F::barHeight(rows) - 7 - 1) << rows;
    }
    EXPECT_EQ(F::pillFrame({60, 1}, 40, 2), QRect(60, 33, 40, 18));
}

}  // namespace
