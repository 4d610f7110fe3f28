// The bytes to and from an analyser: its serial port, or a pseudo-terminal in the tests.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quarvo::acquire {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Writes every byte. Throws DeviceError (HungUp) when the device is gone, (Silent) when it
    // takes none within `timeout`.
    virtual void Write(std::string_view bytes, std::chrono::milliseconds timeout) = 0;
    // Waits up to `timeout` for bytes and appends those that arrived to `buffer`; false when none
    // came. Throws DeviceError (HungUp) when the device is gone.
    virtual bool ReadSome(std::string& buffer, std::chrono::milliseconds timeout) = 0;
    // Drops whatever arrived and was not read yet.
    virtual void DiscardInput() = 0;
};

} // namespace quarvo::acquire
