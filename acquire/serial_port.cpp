#include "acquire/serial_port.h"

#include "acquire/device_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quarvo::acquire {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;

[[noreturn]] void Interrupted() {
    throw DeviceError(Fault::Interrupted, "interrupted");
}

// After a wait ended by a signal: throws when it was the one that asks to stop.
void ThrowIfInterrupted() {
    if (g_interrupt != 0) {
        g_interrupt = 0;
        Interrupted();
    }
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

[[noreturn]] void HungUp(const std::string& what) {
    throw DeviceError(Fault::HungUp, "the device hung up (" + what + ")");
}

int PollMilliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

} // namespace

void RequestInterrupt() {
    g_interrupt = 1;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path) {
    // Non-blocking, so that neither the open nor a read waits for a carrier a USB port never has.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::string message = "cannot open it: " + SystemReason(error);
        if (error == EACCES)
            message += " (the user needs the group dialout, or a udev rule for the analyser)";
        throw DeviceError(Fault::Open, message);
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw DeviceError(Fault::Open, "cannot set up the port: " + SystemReason(error));
    }
    std::unique_ptr<SerialPort> port(new SerialPort(fd, wake[0], wake[1]));
    termios settings{};
    if (!isatty(fd) || tcgetattr(fd, &settings) != 0)
        throw DeviceError(Fault::Open, "it is not a serial port");
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // A CDC ACM port ignores the rate; a real serial line of an analyser runs at this one.
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        throw DeviceError(Fault::Open, "cannot set up the port: " + SystemReason(errno));
    // Nobody else may open it while we talk to the device (root excepted).
    ioctl(fd, TIOCEXCL);
    return port;
}

SerialPort::~SerialPort() {
    // The flag lives as long as the terminal; another program holding it open would keep it.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void SerialPort::Interrupt() {
    // A full pipe already holds a request.
    const char request = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &request, 1);
}

bool SerialPort::TakeInterrupt() {
    bool asked = false;
    std::array<char, 64> requests;
    while (::read(m_wakeRead, requests.data(), requests.size()) > 0)
        asked = true;
    return asked;
}

void SerialPort::Write(std::string_view bytes, std::chrono::milliseconds timeout) {
    ThrowIfInterrupted();
    if (TakeInterrupt())
        Interrupted();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            ThrowIfInterrupted();
            continue;
        }
        if (written < 0 && errno != EAGAIN)
            HungUp(SystemReason(errno));
        pollfd wait[2] = {{m_fd, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(wait, 2, PollMilliseconds(left));
        if (ready < 0 && errno == EINTR)
            ThrowIfInterrupted();
        if (ready == 0)
            throw DeviceError(Fault::Silent, "the device takes no more input");
        if (ready > 0 && (wait[1].revents & POLLIN) != 0 && TakeInterrupt())
            Interrupted();
        if (ready > 0 && (wait[0].revents & (POLLHUP | POLLERR)) != 0)
            HungUp("its port closed");
    }
}

bool SerialPort::ReadSome(std::string& buffer, std::chrono::milliseconds timeout) {
    ThrowIfInterrupted(); // also when the signal came between two waits
    if (TakeInterrupt())
        Interrupted();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd wait[2] = {{m_fd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(wait, 2, PollMilliseconds(left));
        if (ready < 0 && errno == EINTR) {
            ThrowIfInterrupted();
            continue;
        }
        if (ready == 0)
            return false;
        if ((wait[1].revents & POLLIN) != 0 && TakeInterrupt())
            Interrupted();
        // Read even on a hang-up: the last bytes the device sent may still wait.
        std::array<char, 4096> bytes;
        const ssize_t count = ::read(m_fd, bytes.data(), bytes.size());
        if (count > 0) {
            buffer.append(bytes.data(), static_cast<std::size_t>(count));
            return true;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (errno == EINTR)
                ThrowIfInterrupted();
            if ((wait[0].revents & (POLLHUP | POLLERR)) != 0)
                HungUp("its port closed");
            continue;
        }
        HungUp(count == 0 ? "its port closed" : SystemReason(errno));
    }
}

void SerialPort::DiscardInput() {
    tcflush(m_fd, TCIFLUSH);
}

} // namespace quarvo::acquire
