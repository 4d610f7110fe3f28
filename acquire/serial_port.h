// An analyser's USB serial port (CDC ACM), set up as a raw byte stream with POSIX termios.
#pragma once

#include "acquire/byte_stream.h"

#include <memory>
#include <string>

namespace quarvo::acquire {

// Makes the port's next wait that a signal breaks throw DeviceError (Interrupted), so that the
// measurement can put the analyser back as it found it. Safe in a signal handler, which must be
// installed without SA_RESTART.
void RequestInterrupt();

class SerialPort : public ByteStream {
public:
    // Opens the port for this program alone, in raw mode (no echo, no line editing, no CR/LF
    // translation, 8 data bits). Throws DeviceError (Open) with the system's reason.
    static std::unique_ptr<SerialPort> Open(const std::string& path);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void Write(std::string_view bytes, std::chrono::milliseconds timeout) override;
    bool ReadSome(std::string& buffer, std::chrono::milliseconds timeout) override;
    void DiscardInput() override;

    // Makes the port's wait now going on in another thread, or else its next one, throw
    // DeviceError (Interrupted), once however often it was asked. For a window that reads the
    // device on a worker thread: the wait ends at once, whatever its time-out.
    void Interrupt();
    // Forgets a request that no wait has acted on yet; true when there was one. For a caller
    // that must talk to the device once more, such as to put it back after a request that came
    // too late to stop the measurement.
    bool TakeInterrupt();

private:
    SerialPort(int fd, int wakeRead, int wakeWrite)
        : m_fd(fd), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite) {}
    int m_fd;
    int m_wakeRead; // a pipe that Interrupt writes to, polled with the port
    int m_wakeWrite;
};

} // namespace quarvo::acquire
