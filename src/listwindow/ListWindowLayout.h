#pragma once

#include <QFlags>
#include <QRect>
#include <QSize>

namespace corvat {

// The geometry of the list window's content: the bookmark list's scroll view, the tag panel
// beside it, the filter bar above it and the add-URL banner under the title bar. The children
// are placed by hand, because the fold transition moves the list's scroll view and a layout would
// undo that; when the content is resized each child keeps its frame by its springs and struts.
// Every frame here is in Qt's top-left coordinates; frames measured from the bottom left are
// converted with fromBottomLeft, here only.
class ListWindowLayout final {
public:
    // Springs (a flexible size or margin) in Qt's terms: the top margin is the one at the top of
    // the screen. A part that is not flexible keeps its size.
    enum Spring {
        FlexibleWidth = 0x1,
        FlexibleHeight = 0x2,
        FlexibleLeftMargin = 0x4,
        FlexibleRightMargin = 0x8,
        FlexibleTopMargin = 0x10,
        FlexibleBottomMargin = 0x20,
    };
    Q_DECLARE_FLAGS(Springs, Spring)

    // The springs of each child.
    static constexpr Springs scrollViewSprings() { return Springs(FlexibleWidth | FlexibleHeight); }
    static constexpr Springs tagPanelSprings() { return Springs(FlexibleHeight); }
    // The bar keeps its distance from the top; it grows downwards, so its Qt y stays.
    static constexpr Springs filterBarSprings() { return Springs(FlexibleWidth | FlexibleBottomMargin); }
    static constexpr Springs bannerSprings() { return Springs(FlexibleWidth); }

    // The frame of a child after its parent went from oldSize to newSize: along each axis the
    // change is shared among the flexible parts (margins and size) in proportion to their old
    // lengths, or equally when they were all zero; without a flexible part the frame stays.
    static QRect resized(const QRect& frame, Springs springs, const QSize& oldSize, const QSize& newSize);

    // A frame measured from the parent's bottom-left corner (y up), in Qt's top-left coordinates;
    // being its own inverse it also measures a Qt frame from the bottom left.
    static QRect fromBottomLeft(const QRect& frame, int parentHeight);

    static constexpr int kTagPanelWidth = 100;
    static constexpr int kNewBarRoom = 33;        // room made under a new filter bar once it has unfolded
    static constexpr int kFullHeightExtra = 2;    // added to the content height when the list gets its full height back
    static constexpr int kTwoFoldBarHeight = 80;  // a bar taller than this folds away in two folds
    static constexpr int kNewBarExtraWidth = 1;   // added to the window's client width for a new bar

    // The tag panel before its first unfold: right of the list, as tall as it, on the content's
    // bottom edge.
    static QRect initialTagPanelFrame(const QRect& scrollView, int contentHeight);
    // The tag panel before each unfold: left of the content, as tall as the list, on the
    // content's bottom edge.
    static QRect tagPanelFrame(const QRect& scrollView, int contentHeight);
    // A new filter bar: the window's client width + 1, its own height, at the content's top.
    static QRect newFilterBarFrame(int clientWidth, int barHeight);
    // The list once a new bar has unfolded over it (the fold moved it down by the bar's height):
    // its top edge stays under the bar and it is 33 shorter, so its bottom edge is back inside.
    static QRect roomUnderNewBar(const QRect& scrollView);
    // The list when the bar changes height by change: its top edge follows the bar's bottom edge.
    static QRect followBarHeight(const QRect& scrollView, int change);
    // The list given its full height back (before the bar folds away): its top edge stays where
    // it is and its height becomes the content height + 2; the fold-away then moves it up over
    // the place the bar had.
    static QRect fullHeight(const QRect& scrollView, int contentHeight);
    // How many folds take a bar of that height away.
    static int barFoldCount(int barHeight) { return barHeight > kTwoFoldBarHeight ? 2 : 1; }
    // The banner: across the whole client width, right under the window's bar.
    static QRect bannerFrame(int clientWidth, int bannerHeight) { return QRect(0, 0, clientWidth, bannerHeight); }
    // Where the banner slides away to: its top edge, shrunk to nothing.
    static QRect bannerGoneFrame(const QRect& banner) { return QRect(banner.x(), 0, banner.width(), 0); }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ListWindowLayout::Springs)

}  // namespace corvat
