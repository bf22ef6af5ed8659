#include "listwindow/ListWindowLayout.h"

#include <gtest/gtest.h>

using namespace corvat;
using L = ListWindowLayout;

namespace {

TEST(ListWindowLayoutTest, ChildrenKeepTheirFramesByTheirSprings) {
    const QSize window(375, 600);
    const QSize resized(475, 500);  // 100 wider, 100 lower
    const struct {
        const char* name;
        QRect frame;
        L::Springs springs;
        QSize from, to;
        QRect expected;
    } cases[] = {
        // The list fills what is left, wherever the fold moved it.
        {"list", QRect(0, 0, 375, 600), L::scrollViewSprings(), window, resized, QRect(0, 0, 475, 500)},
        {"list moved by the panel", QRect(100, 0, 375, 602), L::scrollViewSprings(), window, resized,
         QRect(100, 0, 475, 502)},
        {"list under a bar", QRect(0, 33, 375, 567), L::scrollViewSprings(), window, resized, QRect(0, 33, 475, 467)},
        // The panel keeps its width and place and follows the height.
        {"tag panel", QRect(0, 0, 100, 600), L::tagPanelSprings(), window, resized, QRect(0, 0, 100, 500)},
        // The bar keeps its distance from the top and its height, and follows the width.
        {"filter bar", QRect(0, 0, 376, 58), L::filterBarSprings(), window, resized, QRect(0, 0, 476, 58)},
        {"banner", QRect(0, 0, 375, 50), L::bannerSprings(), window, resized, QRect(0, 0, 475, 50)},
        {"fixed", QRect(5, 6, 7, 8), L::Springs(), window, resized, QRect(5, 6, 7, 8)},
        // Two flexible parts share the change by their lengths: margin 100 and width 200.
        {"shared", QRect(100, 0, 200, 10), L::Springs(L::FlexibleLeftMargin | L::FlexibleWidth), QSize(400, 10),
         QSize(500, 10), QRect(133, 0, 267, 10)},
        // Flexible parts of no length share it equally.
        {"zero lengths", QRect(0, 0, 0, 10), L::Springs(L::FlexibleLeftMargin | L::FlexibleWidth), QSize(0, 10),
         QSize(50, 10), QRect(25, 0, 25, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(L::resized(c.frame, c.springs, c.from, c.to), c.expected) << c.name;
}

TEST(ListWindowLayoutTest, BottomLeftFramesAreConvertedBothWays) {
    // The tag panel's frame (-100, 0, 100, h) is on the content's bottom edge.
    EXPECT_EQ(L::fromBottomLeft(QRect(-100, 0, 100, 500), 600), QRect(-100, 100, 100, 500));
    EXPECT_EQ(L::fromBottomLeft(L::fromBottomLeft(QRect(3, 4, 5, 6), 50), 50), QRect(3, 4, 5, 6));
    EXPECT_EQ(L::tagPanelFrame(QRect(0, 0, 375, 600), 600), QRect(-100, 0, 100, 600));
    EXPECT_EQ(L::initialTagPanelFrame(QRect(0, 0, 375, 600), 600), QRect(375, 0, 100, 600));
}

TEST(ListWindowLayoutTest, TheListMakesRoomForTheBarAndGetsItsHeightBack) {
    // After the unfold the fold has moved the list 33 down; its bottom comes back inside.
    EXPECT_EQ(L::roomUnderNewBar(QRect(0, 33, 375, 600)), QRect(0, 33, 375, 567));
    // A bar growing by a row pushes the list's top edge down; shrinking pulls it up.
    EXPECT_EQ(L::followBarHeight(QRect(0, 33, 375, 567), 25), QRect(0, 58, 375, 542));
    EXPECT_EQ(L::followBarHeight(QRect(0, 58, 375, 542), -25), QRect(0, 33, 375, 567));
    // Full height: top edge kept, content height + 2.
    EXPECT_EQ(L::fullHeight(QRect(0, 58, 375, 542), 600), QRect(0, 58, 375, 602));
    // A new bar is the client width + 1 wide.
    EXPECT_EQ(L::newFilterBarFrame(375, 33), QRect(0, 0, 376, 33));
    EXPECT_EQ(L::bannerFrame(375, 50), QRect(0, 0, 375, 50));
    EXPECT_EQ(L::bannerGoneFrame(QRect(0, 0, 375, 50)), QRect(0, 0, 375, 0));
}

TEST(ListWindowLayoutTest, TallBarsFoldAwayInTwoFolds) {
    EXPECT_EQ(L::barFoldCount(33), 1);
    EXPECT_EQ(L::barFoldCount(58), 1);
    EXPECT_EQ(L::barFoldCount(80), 1);
    EXPECT_EQ(L::barFoldCount(83), 2);
}

}  // namespace
