// Time-outs for the tests of failing devices: short, so that a silent device fails soon, yet
// long enough for a healthy simulated device under sanitizers or an emulator.
#pragma once

#include "acquire/analyser.h"

#include <chrono>

namespace quarvo::acquire::simulated {

inline constexpr AnalyserTiming kQuickTiming{.Sync = std::chrono::milliseconds(800),
                                             .Command = std::chrono::milliseconds(500),
                                             .ScanBase = std::chrono::milliseconds(500),
                                             .ScanIfPeriods = 1,
                                             .ScanPoint = std::chrono::microseconds(100)};

} // namespace quarvo::acquire::simulated
