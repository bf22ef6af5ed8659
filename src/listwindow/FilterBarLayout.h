#pragma once

#include <QRect>

#include <vector>

namespace corvat {

// Where the filter bar's pills go: left to right in rows 25 apart, a new row when a pill would
// pass the right limit. Rows are counted from the top; the bar is one row high at first and grows
// downwards by a row at a time, so a pill keeps its place when the bar grows or shrinks.
class FilterBarLayout final {
public:
    static constexpr int kFirstX = 10;  // x of the first pill of every row
    static constexpr int kPillHeight = 18;
    static constexpr int kRowPitch = 25;
    static constexpr int kBottomRowY = 7;     // a row's pills, measured from the bar's bottom edge
    static constexpr int kOneRowHeight = 33;  // the bar's height with one row
    static constexpr int kAddMargin = 20;     // right limit when a pill is added: the bar's width - 20
    static constexpr int kFlowMargin = 25;    // right limit when the pills are laid out again: width - 25

    struct Place {
        int x = kFirstX;
        int row = 0;
        bool operator==(const Place&) const = default;
    };
    struct Flow {
        std::vector<Place> places;  // one per pill, in order
        int rows = 0;               // rows the pills take; 0 without pills
        int nextX = kFirstX;        // where a pill added after the last one would start
    };

    // Every pill laid out again for the bar's width, with the limit width - 25. A pill starts a
    // new row when it would pass the limit and its row already holds a pill, so a pill wider than
    // the bar gets a row of its own and no row is ever empty.
    static Flow flow(const std::vector<int>& widths, int barWidth);
    // One pill added after the laid-out ones, with the limit width - 20; the same rule for rows.
    static Flow append(Flow flow, int width, int barWidth);

    static int barHeight(int rows) { return kOneRowHeight + kRowPitch * (rows > 1 ? rows - 1 : 0); }
    // A pill's frame in the bar (Qt coordinates) when the bar holds that many rows. The rows are
    // measured from the bar's bottom edge, so the top row is at the same height in every bar.
    static QRect pillFrame(const Place& place, int width, int rows);
};

}  // namespace corvat
