// Finding the analyser for `auto`: the serial ports whose USB device has an analyser's ID.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarvo::acquire {

struct UsbId {
    const char* Vendor;
    const char* Product;
};
// STMicroelectronics' virtual COM port, which most NanoVNA firmwares present.
inline constexpr UsbId kAnalyserIds[] = {{"0483", "5740"}};

struct FoundAnalyser {
    std::string Path;        // /dev/ttyACM0
    std::string Description; // "NanoVNA-H (nanovna.com), serial 400", as far as the device says
};

// The serial ports of the tty class (its folder in sysfs) whose USB device, found through
// <tty>/device/../idVendor and idProduct, has one of kAnalyserIds, as paths in `dev`, in the
// order of their names (ttyACM2 before ttyACM10).
std::vector<FoundAnalyser> FindAnalysers(const std::filesystem::path& ttyClass = "/sys/class/tty",
                                         const std::filesystem::path& dev = "/dev");

struct AnalyserChoice {
    std::string Path;
    std::string Message; // which it took and which others there are; empty for only one
};

// The first of those found. Throws DeviceError (NotFound) when there is none.
AnalyserChoice ChooseAnalyser(const std::vector<FoundAnalyser>& found);

} // namespace quarvo::acquire
