#include "sweep/even_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvo::sweep {

namespace {

double Slope(double x0, double y0, double x1, double y1) {
    return (y1 - y0) / (x1 - x0);
}

// > 0 when a, b, c turn counter-clockwise.
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

} // namespace

bool EvenGrid::Add(double value, double halfUnit) {
    if (m_count == 0) {
        m_origin = value;
        m_representation = 0;
        m_meanX = m_meanY = m_sxx = m_sxy = 0;
        m_minStep = 0;
        m_maxStep = std::numeric_limits<double>::infinity();
    }
    // The value and its bound carry a rounding or two from their decimal text and the unit.
    const double representation = (std::abs(value) + halfUnit) * 1e-15;
    const double slack = halfUnit + representation;
    m_representation = std::max(m_representation, representation);
    const double x = static_cast<double>(m_count);
    const double lower = value - m_origin - slack;
    const double upper = value - m_origin + slack;
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return false;

    if (m_count > 0) {
        // The steepest slope from an earlier upper end to this lower end bounds the step below:
        // the tangent from this point to the lower hull, found by bisection.
        std::size_t lo = 0, hi = m_upperEnds.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const Point& p = m_upperEnds[mid];
            const Point& q = m_upperEnds[mid + 1];
            if (Slope(p.X, p.Y, q.X, q.Y) <= Slope(p.X, p.Y, x, lower))
                lo = mid + 1;
            else
                hi = mid;
        }
        m_minStep = std::max(m_minStep, Slope(m_upperEnds[lo].X, m_upperEnds[lo].Y, x, lower));
        // The flattest slope from an earlier lower end to this upper end bounds it above.
        lo = 0, hi = m_lowerEnds.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const Point& p = m_lowerEnds[mid];
            const Point& q = m_lowerEnds[mid + 1];
            if (Slope(p.X, p.Y, q.X, q.Y) >= Slope(p.X, p.Y, x, upper))
                lo = mid + 1;
            else
                hi = mid;
        }
        m_maxStep = std::min(m_maxStep, Slope(m_lowerEnds[lo].X, m_lowerEnds[lo].Y, x, upper));
        // A step that only that allowance makes positive is no step: printed values that go
        // down lie on no increasing grid, even where they are ties.
        if (!(m_minStep <= m_maxStep) || !(m_maxStep > 4 * m_representation) ||
            !std::isfinite(m_minStep))
            return false;
    }

    while (m_upperEnds.size() >= 2) {
        const Point& a = m_upperEnds[m_upperEnds.size() - 2];
        const Point& b = m_upperEnds.back();
        if (Cross(a.X, a.Y, b.X, b.Y, x, upper) > 0)
            break;
        m_upperEnds.pop_back();
    }
    m_upperEnds.push_back({x, upper});
    while (m_lowerEnds.size() >= 2) {
        const Point& a = m_lowerEnds[m_lowerEnds.size() - 2];
        const Point& b = m_lowerEnds.back();
        if (Cross(a.X, a.Y, b.X, b.Y, x, lower) < 0)
            break;
        m_lowerEnds.pop_back();
    }
    m_lowerEnds.push_back({x, lower});
    ++m_count;
    const double y = value - m_origin;
    const double dx = x - m_meanX;
    m_meanX += dx / static_cast<double>(m_count);
    m_meanY += (y - m_meanY) / static_cast<double>(m_count);
    m_sxx += dx * (x - m_meanX);
    m_sxy += dx * (y - m_meanY);
    return true;
}

EvenGrid::Grid EvenGrid::Fitted() const {
    double step = m_sxx > 0 ? m_sxy / m_sxx : 0;
    step = std::clamp(step, m_minStep, m_maxStep);
    if (!(step > 0))
        step = (m_minStep + m_maxStep) / 2;
    // The starts that fit this step: above every lower end, below every upper end; the extremes
    // lie on the hulls.
    double lowest = -std::numeric_limits<double>::infinity();
    for (const Point& p : m_lowerEnds)
        lowest = std::max(lowest, p.Y - p.X * step);
    double highest = std::numeric_limits<double>::infinity();
    for (const Point& p : m_upperEnds)
        highest = std::min(highest, p.Y - p.X * step);
    double start = m_meanY - step * m_meanX;
    start = lowest <= highest ? std::clamp(start, lowest, highest) : (lowest + highest) / 2;
    return {m_origin + start, step};
}

} // namespace quarvo::sweep
