// What can go wrong when measuring with an analyser, as one exception type with a kind, so the
// command can say what happened and the window can react to the kind.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvo::acquire {

enum class Fault {
    None,
    NotFound,    // `auto`: no analyser on any serial port
    Open,        // the port can't be opened or set up
    HungUp,      // the device went away (unplugged, switched off, reset)
    Silent,      // no answer within the time-out
    Garbled,     // answers that can't be read, also on a retry
    Refused,     // the device answered a command with an error
    NoResonance, // nothing like a crystal's resonance near the frequency
    Interrupted, // the user asked to stop (RequestInterrupt)
};

// what() names no device; the caller puts the device path in front.
class DeviceError : public std::runtime_error {
public:
    DeviceError(Fault fault, const std::string& message)
        : std::runtime_error(message), m_fault(fault) {}
    Fault fault() const { return m_fault; }

private:
    Fault m_fault;
};

} // namespace quarvo::acquire
