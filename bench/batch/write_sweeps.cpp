// Writes COUNT one-port sweep files of POINTS points each, of synthetic crystals spread around the
// help picture's, for timing quarvo-batch over a lot.
// Usage: write_sweeps FOLDER COUNT POINTS
#include "tests/support/crystal_sweep.h"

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
    for (int i = 0; i < count; ++i) {
        quarvo::test::TCrystalModel crystal = quarvo::test::kHelpPictureCrystal;
        // Rm from 10 to 60 ohm, fs and C0 within a few per cent.
        crystal.Rm = 10 + 50.0 * (i % 101) / 100;
        crystal.Lm *= 1 + 0.05 * (i % 7) / 7;
        crystal.C0 *= 1 + 0.1 * (i % 11) / 11;
        char name[32];
        std::snprintf(name, sizeof name, "/x%04d.s1p", i);
        std::ofstream(argv[1] + std::string(name), std::ios::binary)
            << quarvo::test::WholeSweep(crystal, points);
    }
    return 0;
}
