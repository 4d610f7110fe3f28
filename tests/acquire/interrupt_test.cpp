// Stopping a measurement that runs on another thread, as the program's Measure window does: the
// port's wait ends at once whatever its time-out, the request counts once, and the measurement
// ends without a sweep, with the analyser put back as it was found.
#include "acquire/device_error.h"
#include "acquire/measure.h"
#include "acquire/serial_port.h"
#include "tests/acquire/simulated_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarvo::acquire {
namespace {

using simulated::Device;
using std::chrono::milliseconds;
using sweep::synthetic::Crystal;

const Crystal kCrystal = Crystal::Make(10e6, 12.0, 16.887, 4.1);

// Far longer than any wait the tests let happen: a wait that ends sooner was interrupted.
constexpr milliseconds kLongWait{30000};

Fault FaultOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DeviceError& error) {
        return error.fault();
    }
    return Fault::None;
}

TEST(Interrupt, EndsAWaitOnAnotherThreadAtOnce) {
    Device device({.Crystal = kCrystal}, {}, {.Mute = true});
    const auto port = SerialPort::Open(device.Path());
    const auto started = std::chrono::steady_clock::now();
    std::future<Fault> waiting = std::async(std::launch::async, [&port] {
        return FaultOf([&port] {
            std::string buffer;
            port->ReadSome(buffer, kLongWait);
        });
    });
    ASSERT_EQ(waiting.wait_for(milliseconds(50)), std::future_status::timeout);
    port->Interrupt();
    ASSERT_EQ(waiting.wait_for(milliseconds(5000)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), Fault::Interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(5000));
}

TEST(Interrupt, CountsOnceAndLeavesThePortUsable) {
    Device device({.Crystal = kCrystal});
    const auto port = SerialPort::Open(device.Path());
    // Asked twice before any wait: the next read or write throws, the one after works.
    port->Interrupt();
    port->Interrupt();
    EXPECT_EQ(FaultOf([&port] { port->Write("\r", milliseconds(1000)); }), Fault::Interrupted);
    EXPECT_EQ(FaultOf([&port] { port->Write("version\r", milliseconds(1000)); }), Fault::None);
    std::string answer;
    while (answer.find("ch> ") == std::string::npos) {
        bool more = false;
        ASSERT_EQ(FaultOf([&] { more = port->ReadSome(answer, milliseconds(2000)); }), Fault::None);
        ASSERT_TRUE(more) << answer;
    }
    EXPECT_NE(answer.find("1.2.00-sim"), std::string::npos) << answer;
    port->Interrupt();
    EXPECT_EQ(FaultOf([&port] {
                  std::string buffer;
                  port->ReadSome(buffer, kLongWait);
              }),
              Fault::Interrupted);
    // A request taken back stops nothing.
    EXPECT_FALSE(port->TakeInterrupt());
    port->Interrupt();
    EXPECT_TRUE(port->TakeInterrupt());
    EXPECT_EQ(FaultOf([&port] { port->Write("\r", milliseconds(1000)); }), Fault::None);
}

bool Sent(const Device& device, std::string_view command) {
    const std::vector<std::string> commands = device.Commands();
    return std::any_of(commands.begin(), commands.end(),
                       [command](const std::string& sent) { return sent.starts_with(command); });
}

// Waits up to 5 s for the device to be sent a command starting with these words.
bool AwaitCommand(const Device& device, std::string_view command) {
    for (int wait = 0; wait < 5000 && !Sent(device, command); ++wait)
        std::this_thread::sleep_for(milliseconds(1));
    return Sent(device, command);
}

// Mid-sweep, once the IF bandwidth is narrowed: no sweep, and the device gets its bandwidth and
// its own sweeping back.
TEST(Interrupt, EndsAMeasurementAndPutsTheAnalyserBack) {
    simulated::Habits slow;
    slow.PointMs = 0.2;
    Device device({.Crystal = kCrystal}, slow);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    MeasureRequest request;
    request.NearHz = 10e6;
    std::future<Measurement> running = std::async(
        std::launch::async, [&analyser, &request] { return MeasureCrystal(analyser, request); });
    ASSERT_TRUE(AwaitCommand(device, "bandwidth "));
    port->Interrupt();
    ASSERT_EQ(running.wait_for(milliseconds(5000)), std::future_status::ready);
    const Measurement m = running.get();
    EXPECT_EQ(m.Status, Fault::Interrupted) << m.Error;
    EXPECT_EQ(m.Touchstone, "");
    EXPECT_TRUE(m.Analysis.Sweeps.empty());
    EXPECT_EQ(device.BandwidthCount(), 0);
    EXPECT_FALSE(device.Paused());
    EXPECT_EQ(device.Commands().back(), "resume");
}

// Putting the analyser back waits for the scan that was broken off; asked again, the measurement
// gives that up too, as a program that is closing must.
TEST(Interrupt, AskedAgainEndsThePuttingBack) {
    simulated::Habits slow;
    slow.PointMs = 20; // the first scan takes 2 s
    Device device({.Crystal = kCrystal}, slow);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    MeasureRequest request;
    request.NearHz = 10e6;
    std::future<Measurement> running = std::async(
        std::launch::async, [&analyser, &request] { return MeasureCrystal(analyser, request); });
    ASSERT_TRUE(AwaitCommand(device, "scan "));
    const auto started = std::chrono::steady_clock::now();
    while (running.wait_for(milliseconds(10)) != std::future_status::ready)
        port->Interrupt();
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1500));
    const Measurement m = running.get();
    EXPECT_EQ(m.Status, Fault::Interrupted) << m.Error;
    EXPECT_EQ(m.Touchstone, "");
    EXPECT_FALSE(Sent(device, "resume"));
}

} // namespace
} // namespace quarvo::acquire
