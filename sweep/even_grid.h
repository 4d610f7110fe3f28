// Whether numbers printed with too few digits can be the points of one evenly spaced grid,
// start + i * step with step > 0: each printed value lies within half a unit of its last digit
// of its grid point (inclusive, as ties may have been rounded either way).
#pragma once

#include <cstddef>
#include <vector>

namespace quarvo::sweep {

class EvenGrid {
public:
    // Adds the next value (index = the number added before it) with the half unit of its last
    // printed digit. False when no grid fits the values added so far; then nothing more may be
    // added. Each call takes O(log n).
    bool Add(double value, double halfUnit);

    std::size_t Size() const { return m_count; }

    struct Grid {
        double Start = 0;
        double Step = 0;
    };
    // With at least two values added and every Add true: the grid that fits the values best by
    // least squares (the best estimate when rounding errors are alike), moved to the nearest
    // grid that fits them all.
    Grid Fitted() const;

private:
    struct Point {
        double X, Y;
    };
    // For a fixed step s the grid's start c must satisfy, for every i,
    //   y_i - h_i - i s <= c <= y_i + h_i - i s,
    // so a grid exists when for every i > j: s >= (lower_i - upper_j) / (i - j), and for every
    // i < j: s <= (upper_j - lower_i) / (j - i). The extremes of those slopes are tangents to
    // the lower hull of the upper ends and the upper hull of the lower ends.
    std::vector<Point> m_upperEnds; // lower convex hull of (i, y_i + h_i)
    std::vector<Point> m_lowerEnds; // upper convex hull of (i, y_i - h_i)
    double m_origin = 0;            // the first value; y_i is relative to it
    double m_representation = 0;    // the most a value's binary form may be off
    // The running means and sums of squares for the least-squares line, kept stably (Welford).
    double m_meanX = 0, m_meanY = 0, m_sxx = 0, m_sxy = 0;
    double m_minStep = 0;
    double m_maxStep = 0;
    std::size_t m_count = 0;
};

} // namespace quarvo::sweep
