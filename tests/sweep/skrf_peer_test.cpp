// The Touchstone files scikit-rf ships, written by real instruments and simulators, and ours in
// peer_files/ (the forms analysers write that a reader gets wrong): each is read, or refused with
// FILE:LINE and a reason; where both read a file, the S-parameters agree at the same index.
// skrf_values.py writes what scikit-rf reads into QUARVO_SKRF_VALUES before this runs.
#include "sweep/touchstone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace quarvo::sweep {
namespace {

struct PeerFile {
    std::string Path;
    bool Read = false; // by scikit-rf
    int Ports = 0;
    std::vector<double> Frequency;
    std::vector<std::array<Complex, 4>> Matrix;
};

double ToDouble(const std::string& text) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(ec == std::errc() && ptr == text.data() + text.size()) << text;
    return value;
}

std::vector<PeerFile> LoadPeerValues(const std::string& path, bool& missing) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "no values from scikit-rf at " << path;
    std::vector<PeerFile> files;
    std::string line;
    missing = false;
    while (std::getline(in, line)) {
        if (line == "missing") {
            missing = true;
            return {};
        }
        if (line.rfind("file\t", 0) == 0) {
            files.emplace_back().Path = line.substr(5);
        } else if (line.rfind("ok\t", 0) == 0) {
            PeerFile& file = files.back();
            std::istringstream fields(line.substr(3));
            std::string count, ports;
            fields >> count >> ports;
            file.Read = true;
            file.Ports = static_cast<int>(ToDouble(ports));
            for (int i = 0, n = static_cast<int>(ToDouble(count)); i < n; ++i) {
                std::getline(in, line);
                std::istringstream values(line);
                std::string token;
                values >> token;
                file.Frequency.push_back(ToDouble(token));
                std::array<Complex, 4> matrix{};
                for (int k = 0; k < file.Ports * file.Ports; ++k) {
                    std::string re, im;
                    values >> re >> im;
                    matrix[static_cast<std::size_t>(k)] = {ToDouble(re), ToDouble(im)};
                }
                file.Matrix.push_back(matrix);
            }
        }
    }
    return files;
}

// The files refused on purpose, by the end of their path, and a word of the reason.
struct Refusal {
    const char* PathEnd;
    const char* Reason;
};

// Simulator data against per-frequency port impedances, a complex reference, and a frequency
// listed twice to all its digits (which scikit-rf takes as two points).
constexpr Refusal kRefusals[] = {
    {"HFSS_2019R2/test_multiport.s1p", "port impedance this comment gives"},
    {"HFSS_2019R2/test_multiport.s2p", "port impedance this comment gives"},
    {"HFSS_2020R2/test_multiport.s1p", "port impedance this comment gives"},
    {"HFSS_2020R2/test_multiport.s2p", "port impedance this comment gives"},
    {"io/tests/hfss_oneport.s1p", "port impedance this comment gives"},
    {"io/tests/hfss_twoport.s2p", "port impedance this comment gives"},
    {"skrf/tests/hfss_oneport.s1p", "port impedance this comment gives"},
    {"skrf/tests/hfss_twoport.s2p", "port impedance this comment gives"},
    {"wr1p5_1in_swg_Al_0rough.s2p", "port impedance this comment gives"},
    {"wr1p5_1in_swg_Al_100nm_rough.s2p", "port impedance this comment gives"},
    {"simple_touchstone.s2p", "is complex"},
    {"peer_files/repeated_frequency.s2p", "frequencies must increase"},
};

// Ours, which both must read.
constexpr const char* kOwnFiles[] = {
    "peer_files/rounded_frequencies.s1p", "peer_files/split_lines_cr.s2p",
    "peer_files/per_port_reference.s2p",  "peer_files/zero_frequency.s1p",
    "peer_files/underflow.s1p",
};

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool HasNote(const TouchstoneData& data, std::string_view keyword) {
    return std::any_of(data.Notes.begin(), data.Notes.end(),
                       [keyword](const Note& note) { return note.Keyword == keyword; });
}

// Half a unit of the last digit a frequency can have been printed to: of the largest power of ten
// it is a whole multiple of (so no more than half a unit of the digit it was printed to).
double HalfUnitOf(double printed) {
    double unit = 1e12;
    while (unit > 1e-9 && std::abs(printed / unit - std::round(printed / unit)) > 1e-9)
        unit /= 10;
    return unit / 2;
}

// "PATH:LINE: reason"
bool NamesFileAndLine(const std::string& message, const std::string& path) {
    if (message.rfind(path + ":", 0) != 0)
        return false;
    std::size_t i = path.size() + 1;
    const std::size_t digits = i;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9')
        ++i;
    return i > digits && message.compare(i, 2, ": ") == 0 && message.size() > i + 2;
}

const Refusal* ExpectedRefusal(const std::string& path) {
    for (const Refusal& refusal : kRefusals)
        if (EndsWith(path, refusal.PathEnd))
            return &refusal;
    return nullptr;
}

TEST(ScikitRfFiles, ReadOrRefusedAndTheSameAsScikitRfReadsThem) {
    if (std::string(QUARVO_SKRF_VALUES).empty())
        GTEST_SKIP() << "no /usr/bin/python3 to run scikit-rf";
    bool missing = false;
    const std::vector<PeerFile> files = LoadPeerValues(QUARVO_SKRF_VALUES, missing);
    if (missing)
        GTEST_SKIP() << "python3-scikit-rf is not installed (tools/install-deps.sh installs it)";
    ASSERT_FALSE(files.empty());

    int compared = 0, refused = 0;
    std::set<std::string> ownCompared;
    for (const PeerFile& peer : files) {
        SCOPED_TRACE(peer.Path);
        const Refusal* refusal = ExpectedRefusal(peer.Path);
        TouchstoneData ours;
        try {
            ours = ReadTouchstone(peer.Path);
        } catch (const ReadError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(NamesFileAndLine(message, peer.Path)) << message;
            ASSERT_NE(refusal, nullptr) << message;
            EXPECT_NE(message.find(refusal->Reason), std::string::npos) << message;
            ++refused;
            continue;
        }
        EXPECT_EQ(refusal, nullptr) << "read a file that should be refused";
        if (!peer.Read)
            continue;
        ASSERT_EQ(ours.Ports, peer.Ports);
        // We leave a point at 0 Hz out; scikit-rf keeps it.
        const std::size_t skipped = HasNote(ours, "zero-frequency") ? 1 : 0;
        const bool rounded = HasNote(ours, "rounded-frequencies");
        ASSERT_EQ(ours.Frequency.size() + skipped, peer.Frequency.size());
        for (std::size_t i = 0; i < ours.Frequency.size(); ++i) {
            const std::size_t j = i + skipped;
            if (rounded) {
                // On an even grid, each within half a unit of the digits scikit-rf read.
                const double step = (ours.Frequency.back() - ours.Frequency.front()) /
                                    static_cast<double>(ours.Frequency.size() - 1);
                EXPECT_NEAR(ours.Frequency[i], ours.Frequency[0] + static_cast<double>(i) * step,
                            1e-9 * ours.Frequency[i])
                    << i;
                // Ties are on the bound; the binary form may be a hair beyond.
                EXPECT_LE(std::abs(ours.Frequency[i] - peer.Frequency[j]),
                          HalfUnitOf(peer.Frequency[j]) + 1e-14 * peer.Frequency[j])
                    << i;
            } else {
                EXPECT_NEAR(ours.Frequency[i], peer.Frequency[j], 1e-14 * peer.Frequency[j]) << i;
            }
            for (std::size_t k = 0; k < static_cast<std::size_t>(peer.Ports * peer.Ports); ++k)
                EXPECT_NEAR(std::abs(ours.At(i, static_cast<int>(k) / peer.Ports,
                                             static_cast<int>(k) % peer.Ports) -
                                     peer.Matrix[j][k]),
                            0, 1e-13 * std::max(1.0, std::abs(peer.Matrix[j][k])))
                    << i << ", S" << k / peer.Ports + 1 << k % peer.Ports + 1;
        }
        ++compared;
        for (const char* own : kOwnFiles)
            if (EndsWith(peer.Path, own))
                ownCompared.insert(own);
    }
    // Every refusal listed was met, so a change in the package shows here.
    EXPECT_EQ(refused, static_cast<int>(std::size(kRefusals)));
    EXPECT_GT(compared, 0);
    EXPECT_EQ(ownCompared.size(), std::size(kOwnFiles));
}

} // namespace
} // namespace quarvo::sweep
