// Writes COUNT one-port sweep files of POINTS points each, of synthetic crystals spread around the
// help picture's, for timing quarvo-batch over a lot.
// Usage: write_sweeps FOLDER COUNT POINTS
#include "tests/sweep/synthetic_crystal.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    int count = 0, points = 0;
    if (argc != 4 ||
        std::from_chars(argv[2], argv[2] + std::string_view(argv[2]).size(), count).ec !=
            std::errc() ||
        std::from_chars(argv[3], argv[3] + std::string_view(argv[3]).size(), points).ec !=
            std::errc() ||
        count < 1 || points < 2) {
        std::fputs("Usage: write_sweeps FOLDER COUNT POINTS\n", stderr);
        return 2;
    }
    using namespace quarvo::sweep::synthetic;
    for (int i = 0; i < count; ++i) {
        // Rm from 10 to 60 ohm, fs and C0 within a few per cent of the help picture's crystal.
        const Crystal crystal =
            Crystal::Make(12.9962e6 * (1 + 0.03 * (i % 7) / 7), 10 + 50.0 * (i % 101) / 100, 5.8196,
                          2.6 * (1 + 0.1 * (i % 11) / 11));
        const double fs = crystal.Branches[0].MotionalFrequency();
        char name[32];
        std::snprintf(name, sizeof name, "/x%04d.s1p", i);
        std::ofstream(argv[1] + std::string(name), std::ios::binary) << SweepFile(
            crystal, Uniform(fs * (1 - 3e-4), crystal.ParallelEstimate() * (1 + 3e-4), points),
            quarvo::sweep::Fixture::Reflection, Format::RI);
    }
    return 0;
}
