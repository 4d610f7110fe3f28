// The even grid that numbers printed with too few digits lie on.
#include "sweep/even_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quarvo::sweep {
namespace {

struct Printed {
    double Value;
    double HalfUnit;
};

// How many values fit a grid, added one by one.
std::size_t FittingPrefix(const std::vector<Printed>& values, EvenGrid& grid) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!grid.Add(values[i].Value, values[i].HalfUnit))
            return i;
    return values.size();
}

// The same by the definition, all pairs: the steps each pair allows must overlap, and be > 0.
bool FitsByPairs(const std::vector<Printed>& values, std::size_t count) {
    double low = 0, high = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const auto d = static_cast<double>(j - i);
            low = std::max(
                low,
                (values[j].Value - values[j].HalfUnit - values[i].Value - values[i].HalfUnit) / d);
            high = std::min(
                high,
                (values[j].Value + values[j].HalfUnit - values[i].Value + values[i].HalfUnit) / d);
        }
    }
    return low <= high && high > 0;
}

TEST(EvenGrid, SevenDigitsOnA4Point6875HertzStep) {
    // 10 MHz + 4.6875 Hz * i, printed to 10 Hz: values repeat, yet lie on the grid.
    EvenGrid grid;
    std::vector<Printed> values;
    for (int i = 0; i < 1001; ++i)
        values.push_back({std::round((10e6 + 4.6875 * i) / 10) * 10, 5});
    ASSERT_EQ(FittingPrefix(values, grid), values.size());
    const EvenGrid::Grid fitted = grid.Fitted();
    EXPECT_NEAR(fitted.Step, 4.6875, 1e-3);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_LE(std::abs(fitted.Start + static_cast<double>(i) * fitted.Step - values[i].Value),
                  5 + 1e-6)
            << i;
}

TEST(EvenGrid, TiesCountAsEitherWay) {
    // 5 Hz steps printed to 10 Hz: every other point is a tie, rounded to even.
    EvenGrid grid;
    const std::vector<Printed> values = {{0, 5}, {0, 5}, {10, 5}, {20, 5}, {20, 5}, {30, 5}};
    EXPECT_EQ(FittingPrefix(values, grid), values.size());
}

TEST(EvenGrid, RefusesWhatNoGridGives) {
    const std::vector<std::pair<std::vector<Printed>, std::size_t>> cases = {
        // Down, even where both are ties: no step above 0 gives it.
        {{{2, 0.5}, {1, 0.5}}, 1},
        // Steps pinned by full digits, then a repeat.
        {{{1.0, 0.05}, {2.0, 0.05}, {2.0, 0.05}}, 2},
        // A repeat fits until the sweep goes on at the old step.
        {{{1000000, 0.5}, {1000000, 0.5}, {1001000, 0.5}}, 2},
        // Two steps in one sweep.
        {{{1000, 0.5}, {1001, 0.5}, {1002, 0.5}, {1010, 0.5}}, 3},
    };
    for (const auto& [values, fitting] : cases) {
        EvenGrid grid;
        EXPECT_EQ(FittingPrefix(values, grid), fitting);
    }
}

TEST(EvenGrid, AgreesWithEveryPairOnRandomSweeps) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        // Integers near a line, printed to a random resolution: some fit a grid, some don't.
        const int n = 2 + static_cast<int>(random() % 12);
        const double step = 0.2 + 3.0 * std::uniform_real_distribution<double>(0, 1)(random);
        const double half = (random() % 3 == 0) ? 0.5 : 1.5;
        std::vector<Printed> values;
        for (int i = 0; i < n; ++i) {
            const double jitter = static_cast<double>(static_cast<int>(random() % 5) - 2) *
                                  (random() % 4 == 0 ? 1.0 : 0.0);
            values.push_back({std::round(1000 + step * i) + jitter, half});
        }
        EvenGrid grid;
        const std::size_t fitting = FittingPrefix(values, grid);
        EXPECT_TRUE(FitsByPairs(values, fitting)) << trial;
        if (fitting < values.size()) {
            EXPECT_FALSE(FitsByPairs(values, fitting + 1)) << trial;
        }
    }
}

} // namespace
} // namespace quarvo::sweep
