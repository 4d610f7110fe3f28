// Finding the analyser for `auto` in a sysfs tree built the way the kernel lays it out: the tty's
// "device" link points at the USB interface, whose parent folder is the USB device.
#include "acquire/device_error.h"
#include "acquire/discovery.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarvo::acquire {
namespace {

namespace fs = std::filesystem;

// Adds tty `name` under the USB device `usb` with the given attributes ("" leaves one out).
void AddTty(const fs::path& root, const std::string& name, const std::string& usb,
            const std::string& vendor, const std::string& product, const std::string& label,
            const std::string& serial) {
    // The interface folder sits inside the USB device folder and is named after it with ":1.0", so
    // the interface's parent is the device whose attributes discovery reads.
    const fs::path device = root / "devices" / usb;
    const fs::path interface = device / (usb + ":1.0");
    fs::create_directories(interface / "tty" / name);
    // Each non-empty attribute becomes a file in the USB device folder ending in a newline, as
    // sysfs files do; an empty one leaves the file out, so discovery must cope with a missing
    // label or serial.
    for (const auto& [file, text] : {std::pair{"idVendor", vendor}, std::pair{"idProduct", product},
                                     std::pair{"product", label}, std::pair{"serial", serial}})
        if (!text.empty())
            test::WriteBytes((device / file).string(), text + "\n");
    // The tty's device link is relative, from the tty folder up to the interface, so it resolves
    // inside the scratch folder wherever that lies.
    fs::create_directory_symlink(fs::relative(interface, interface / "tty" / name),
                                 interface / "tty" / name / "device");
    // Discovery starts from class/tty, so each tty needs an entry there that links back to its
    // folder under devices.
    fs::create_directories(root / "class" / "tty");
    fs::create_directory_symlink(fs::relative(interface / "tty" / name, root / "class" / "tty"),
                                 root / "class" / "tty" / name);
}

// Only the two ttys with the USB id 0483:5740 count: ttyACM0 has another id, ttyUSB0 another
// product id and ttyS0 no device link at all. ttyACM2 comes before ttyACM10, so names are ordered
// by their number, not as plain strings.
TEST(Discovery, FindsAnalysersByUsbIdInNameOrder) {
    const test::TScratchFolder sys;
    AddTty(sys.Path(), "ttyACM10", "1-3", "0483", "5740", "NanoVNA-H4", "400");
    AddTty(sys.Path(), "ttyACM2", "1-2", "0483", "5740", "NanoVNA-H", "");
    AddTty(sys.Path(), "ttyACM0", "1-1", "2341", "0043", "Arduino Uno", "9"); // another device
    AddTty(sys.Path(), "ttyUSB0", "1-4", "0483", "5741", "", "");
    fs::create_directories(sys.Path() / "class" / "tty" / "ttyS0"); // no USB device at all

    const std::vector<FoundAnalyser> found = FindAnalysers(sys.Path() / "class" / "tty", "/dev");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Path, "/dev/ttyACM2");
    EXPECT_EQ(found[0].Description, "NanoVNA-H");
    EXPECT_EQ(found[1].Path, "/dev/ttyACM10");
    // The serial is added to the label only when the device has one.
    EXPECT_EQ(found[1].Description, "NanoVNA-H4, serial 400");

    // ChooseAnalyser takes the first one found and names the rest in its message.
    const AnalyserChoice choice = ChooseAnalyser(found);
    EXPECT_EQ(choice.Path, "/dev/ttyACM2");
    EXPECT_EQ(choice.Message, "took /dev/ttyACM2 (NanoVNA-H) of 2 analysers; the others: "
                              "/dev/ttyACM10 (NanoVNA-H4, serial 400)");
}

TEST(Discovery, TakesTheOnlyOneWithoutAWord) {
    const test::TScratchFolder sys;
    AddTty(sys.Path(), "ttyACM0", "3-1", "0483", "5740", "", "");
    const std::vector<FoundAnalyser> found = FindAnalysers(sys.Path() / "class" / "tty", "/dev");
    ASSERT_EQ(found.size(), 1u);
    // Without a product label the description falls back to the USB id.
    EXPECT_EQ(found[0].Description, "USB 0483:5740");
    const AnalyserChoice choice = ChooseAnalyser(found);
    EXPECT_EQ(choice.Path, "/dev/ttyACM0");
    // With a single analyser there is nothing to report, so the message is empty.
    EXPECT_EQ(choice.Message, "");
}

TEST(Discovery, SaysWhenThereIsNone) {
    const test::TScratchFolder sys;
    // A missing class/tty folder gives an empty list rather than an error; only choosing out of
    // nothing throws.
    EXPECT_TRUE(FindAnalysers(sys.Path() / "class" / "tty", "/dev").empty()); // no folder at all
    try {
        ChooseAnalyser({});
        FAIL() << "chose an analyser out of none";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.fault(), Fault::NotFound);
        EXPECT_EQ(std::string(error.what()),
                  "no analyser found: no serial port belongs to a USB device 0483:5740; is it "
                  "plugged in and switched on?");
    }
}

} // namespace
} // namespace quarvo::acquire
