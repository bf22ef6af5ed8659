#include "listwindow/FilterBarLayout.h"

#include "listwindow/ListWindowLayout.h"

namespace corvat {

namespace {

FilterBarLayout::Flow place(FilterBarLayout::Flow flow, int width, int limit) {
    FilterBarLayout::Place next{flow.nextX, flow.rows > 0 ? flow.rows - 1 : 0};
    const bool rowHoldsAPill = flow.rows > 0 && flow.nextX > FilterBarLayout::kFirstX;
    if (rowHoldsAPill && next.x + width > limit) next = {FilterBarLayout::kFirstX, next.row + 1};
    flow.places.push_back(next);
    flow.rows = next.row + 1;
    flow.nextX = next.x + width;
    return flow;
}

}  // namespace

FilterBarLayout::Flow FilterBarLayout::flow(const std::vector<int>& widths, int barWidth) {
    Flow result;
    result.places.reserve(widths.size());
    for (const int width : widths) result = place(std::move(result), width, barWidth - kFlowMargin);
    return result;
}

FilterBarLayout::Flow FilterBarLayout::append(Flow flow, int width, int barWidth) {
    return place(std::move(flow), width, barWidth - kAddMargin);
}

QRect FilterBarLayout::pillFrame(const Place& place, int width, int rows) {
    const int rowsBelow = (rows > 0 ? rows : 1) - 1 - place.row;
    const QRect bottomLeft(place.x, kBottomRowY + kRowPitch * rowsBelow, width, kPillHeight);
    return ListWindowLayout::fromBottomLeft(bottomLeft, barHeight(rows));
}

}  // namespace corvat
