// An analyser of the NanoVNA family simulated on a pseudo-terminal, serving a synthetic crystal
// with noise, with the habits of the real firmwares: echo, CR LF, the "ch> " prompt, a point
// limit per scan with its error line, time per point, and the faults of a real device on demand.
// The tests and benchmarks open Path() as they would open /dev/ttyACM0.
#pragma once

#include "tests/sweep/synthetic_crystal.h"

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quarvo::acquire::simulated {

struct Setup {
    sweep::synthetic::Crystal Crystal;
    sweep::Fixture fixture = sweep::Fixture::Reflection;
    double SeriesOhm = 50;   // series-through: the resistance the crystal sees on each side
    double DelaySeconds = 0; // one-way cable delay to the crystal on each port
    double NoiseRms = 1e-3;  // rms |noise| added to each S (-60 dB)
    unsigned Seed = 1;
};

enum class NumberStyle {
    Fixed9,     // "0.123456789 -0.000012345"
    Scientific, // "1.234568e-01"
    Shortest,   // "0.12345678901234566"
    PlusSigned, // "+0.123457 -0.000012"
};

struct Habits {
    std::string Version = "1.2.00-sim";
    std::string Board = "NanoVNA-H (simulated)";
    int MaxPoints = 101;
    bool InfoStatesPoints = true; // "Version: ... [p:101, ...]" in `info`
    int StatedPoints = 0;         // what `info` states when it is not MaxPoints (a lying firmware)
    bool HasInfo = true;
    bool HasBandwidth = true; // `bandwidth`, listed by `help`, base rate 1 kHz
    NumberStyle Numbers = NumberStyle::Fixed9;
    bool TrailingSpaces = true;        // "f re im " as the firmwares print
    bool BlankLines = false;           // an empty line after each point
    std::string BannerBeforeOpen = {}; // printed at start, with a prompt: waits when the port opens
    bool BannerOnFirstByte = false;    // a banner and a prompt come just as the first byte arrives
    double PointMs = 0; // per point and channel at 1 kHz IF bandwidth; scales with 1 / bandwidth
};

struct Faults {
    int HangUpAfterLines = -1;    // closes its port after serving this many scan lines in all
    int SilentAfterLines = -1;    // answers nothing more after this many scan lines
    int GarbleLine = -1;          // this scan line (counted over all scans) comes garbled, once
    bool GarbleEveryScan = false; // one line of every scan comes garbled
    bool Mute = false;            // answers nothing at all, not even the echo
};

class Device {
public:
    explicit Device(Setup setup, Habits habits = {}, Faults faults = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The pseudo-terminal to open, as /dev/pts/N.
    const std::string& Path() const { return m_path; }

    // Every command line received, in order.
    std::vector<std::string> Commands() const;
    int PointsServed() const { return m_pointsServed; }
    int BandwidthCount() const { return m_bandwidthCount; }
    bool Paused() const { return m_paused; }

private:
    void Serve();
    bool Send(const std::string& bytes); // false once it is to stop
    bool Wait(double milliseconds);      // false once it is to stop
    std::string Execute(const std::string& line);
    std::string Scan(const std::vector<std::string>& arguments);
    std::string Number(double value) const;
    void HangUp();

    Setup m_setup;
    Habits m_habits;
    Faults m_faults;
    std::string m_path;
    int m_master = -1;
    int m_slave = -1; // held open, so the terminal lives until the device hangs up
    int m_wake[2] = {-1, -1};
    std::mt19937_64 m_random;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::atomic<int> m_pointsServed = 0;
    std::atomic<int> m_bandwidthCount = 0;
    std::atomic<bool> m_paused = false;
    int m_linesServed = 0;
    bool m_silent = false;
    bool m_hungUp = false;
    bool m_garbled = false;
    std::thread m_thread;
};

} // namespace quarvo::acquire::simulated
