// One analyser of the NanoVNA family, driven through its shell: who it is, its IF bandwidth, and
// sweeps of any number of points made of scans it can take.
#pragma once

#include "acquire/byte_stream.h"
#include "acquire/shell.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvo::acquire {

// A firmware that states no limit takes this many points per scan.
inline constexpr int kDefaultMaxPoints = 101;

struct DeviceInfo {
    std::string Version;               // the answer to `version`
    std::string Board;                 // "Board: ..." of `info`, without the label; may be empty
    std::vector<std::string> Info;     // the answer to `info` as given (empty without the command)
    int MaxPoints = kDefaultMaxPoints; // points per scan: what `info` states ("p:401"), or 101
    bool HasBandwidth = false;         // `help` lists `bandwidth`

    // "NanoVNA-H, version 1.2.00", for messages and the sweep file's header.
    std::string Description() const;
};

// How long the device may take. A scan may take
//   ScanBase + points x channels x (ScanIfPeriods / IF bandwidth + ScanPoint),
// the IF bandwidth taken as 1 kHz when the device does not say.
struct AnalyserTiming {
    std::chrono::milliseconds Sync{2000};
    std::chrono::milliseconds Command{1500};
    std::chrono::milliseconds ScanBase{2000};
    double ScanIfPeriods = 4;
    std::chrono::microseconds ScanPoint{5000};
};

// The outmask bits of `scan` for the two channels.
inline constexpr int kS11 = 2;
inline constexpr int kS21 = 4;

class Analyser {
public:
    explicit Analyser(ByteStream& stream, AnalyserTiming timing = {})
        : m_shell(stream), m_timing(timing) {}

    // Syncs with the shell, asks `version`, `info` and `help`, and stops the device's own
    // sweeping (`pause`). Throws DeviceError.
    const DeviceInfo& Connect();
    // Puts back the IF bandwidth found at Connect and lets the device sweep on its own again
    // (`resume`), after a new sync that waits out a scan broken off. Never throws: the device
    // may be gone.
    void Release();
    const DeviceInfo& Info() const { return m_info; }

    // The IF bandwidth now, in Hz, when the device says.
    std::optional<double> IfBandwidthHz() const { return m_bandwidthHz; }
    // Sets the widest IF bandwidth the device has at or below `hz` (its narrowest when none is);
    // false, changing nothing, when it has no `bandwidth` command or its answer is not understood.
    // Throws DeviceError for a device that fails.
    bool SetIfBandwidth(double hz);

    // `points` points from start to stop (Hz, start < stop, points >= 2), with the frequency and
    // the channels asked for (kS11, kS21), as scans of at most MaxPoints joined. The frequencies
    // are the ones the device reports, increasing. A garbled scan is repeated once after a new
    // sync. Throws DeviceError.
    std::vector<ScanPoint> Sweep(std::int64_t start, std::int64_t stop, int points, int channels);

    // Every point swept so far.
    int PointsSwept() const { return m_pointsSwept; }
    // Things the user may want to know: a scan read again, an answer not understood.
    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    std::vector<std::string> Ask(const std::string& command);
    std::vector<ScanPoint> Scan(std::int64_t start, std::int64_t stop, int points, int outmask);
    std::chrono::milliseconds ScanTimeout(int points, int outmask) const;

    Shell m_shell;
    AnalyserTiming m_timing;
    DeviceInfo m_info;
    std::optional<int> m_bandwidthCount;    // as the device reports it
    std::optional<double> m_bandwidthHz;    // as the device reports it
    std::optional<int> m_originalBandwidth; // to put back
    int m_pointsSwept = 0;
    std::vector<std::string> m_notes;
    // Until when a scan that was broken off may still be running on the device.
    std::chrono::steady_clock::time_point m_busyUntil;
};

// The limit `info` states, as "p:401" in "Version: 1.2.00 [p:401, IF:12k, ...]".
std::optional<int> StatedMaxPoints(const std::vector<std::string>& info);

// The IF bandwidth in `bandwidth`'s answer "bandwidth 9 (100Hz)": the count and the Hz, each
// when present.
struct BandwidthAnswer {
    std::optional<int> Count;
    std::optional<double> Hz;
};
BandwidthAnswer ParseBandwidthAnswer(const std::vector<std::string>& answer);

} // namespace quarvo::acquire
