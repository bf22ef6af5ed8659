/*
 * Works out child frames as plain arithmetic on rectangles, with no state and no widget touched. A
 * resize is split into two independent axes that go through the same helper, and the results are
 * joined into one rectangle again. The other functions build the frames for the tag panel, the
 * filter bar and the list; the panel's are first written from the bottom left and then flipped.
 */
#include "listwindow/ListWindowLayout.h"

#include <array>
#include <cmath>

namespace corvat {

namespace {

// One axis: a leading margin, a size and a trailing margin share the change of the parent's
// length among those that are flexible.
struct Axis {
    int start;
    int length;
};

// With start 100, length 300 and the parent going from 500 to 600, a flexible length and end weigh
// 300 and 100: the length gains 75, the end margin 25, and the result is {100, 375}.
Axis resizeAxis(int start, int length, int oldParent, int newParent, bool flexStart, bool flexLength, bool flexEnd) {
    const int delta = newParent - oldParent;
    if (delta == 0 || !(flexStart || flexLength || flexEnd)) return {start, length};
    const std::array<double, 3> parts{double(start), double(length), double(oldParent - start - length)};
    const std::array<bool, 3> flexible{flexStart, flexLength, flexEnd};
    double flexibleTotal = 0;
    int flexibleCount = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!flexible[i]) continue;
        // A child reaching past its parent has a negative margin; it counts as zero, so that no
        // share turns against the direction of the change.
        flexibleTotal += std::max(0.0, parts[i]);
        ++flexibleCount;
    }
    const auto share = [&](std::size_t i) {
        if (!flexible[i]) return 0.0;
        // Avoids a division by zero; flexibleCount is at least 1 here because of the early return.
        if (flexibleTotal <= 0) return double(delta) / flexibleCount;
        return delta * std::max(0.0, parts[i]) / flexibleTotal;
    };
    const double newStart = parts[0] + share(0);
    const double newLength = parts[1] + share(1);
    const int roundedStart = int(std::lround(newStart));
    // The far edge is rounded on its own, so that a flexible end margin keeps its share.
    const int roundedEnd = int(std::lround(newStart + newLength));
    return {roundedStart, std::max(0, roundedEnd - roundedStart)};
}

}  // namespace

QRect ListWindowLayout::resized(const QRect& frame, Springs springs, const QSize& oldSize, const QSize& newSize) {
    const Axis x =
        resizeAxis(frame.x(), frame.width(), oldSize.width(), newSize.width(), springs.testFlag(FlexibleLeftMargin),
                   springs.testFlag(FlexibleWidth), springs.testFlag(FlexibleRightMargin));
    const Axis y =
        resizeAxis(frame.y(), frame.height(), oldSize.height(), newSize.height(), springs.testFlag(FlexibleTopMargin),
                   springs.testFlag(FlexibleHeight), springs.testFlag(FlexibleBottomMargin));
    return QRect(x.start, y.start, x.length, y.length);
}

// A frame of height 560 at y 0 in a parent of 600 gets the Qt y 600 - 0 - 560 = 40.
QRect ListWindowLayout::fromBottomLeft(const QRect& frame, int parentHeight) {
    return QRect(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

QRect ListWindowLayout::initialTagPanelFrame(const QRect& scrollView, int contentHeight) {
    return fromBottomLeft(QRect(scrollView.width(), 0, kTagPanelWidth, scrollView.height()), contentHeight);
}

QRect ListWindowLayout::tagPanelFrame(const QRect& scrollView, int contentHeight) {
    return fromBottomLeft(QRect(-kTagPanelWidth, 0, kTagPanelWidth, scrollView.height()), contentHeight);
}

QRect ListWindowLayout::newFilterBarFrame(int clientWidth, int barHeight) {
    return QRect(0, 0, clientWidth + kNewBarExtraWidth, barHeight);
}

QRect ListWindowLayout::roomUnderNewBar(const QRect& scrollView) {
    return QRect(scrollView.x(), scrollView.y(), scrollView.width(), scrollView.height() - kNewBarRoom);
}

// The bottom edge stays put: for a change of 20, y 80 and height 520 become 100 and 500. A
// negative change gives the room back.
QRect ListWindowLayout::followBarHeight(const QRect& scrollView, int change) {
    return QRect(scrollView.x(), scrollView.y() + change, scrollView.width(), scrollView.height() - change);
}

QRect ListWindowLayout::fullHeight(const QRect& scrollView, int contentHeight) {
    return QRect(scrollView.x(), scrollView.y(), scrollView.width(), contentHeight + kFullHeightExtra);
}

}  // namespace corvat
