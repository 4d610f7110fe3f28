/*
 * Simulates a serial analyser on a pseudo-terminal. The constructor opens a master/slave pair,
 * makes the slave raw and the master non-blocking, then starts a thread running Serve. Serve reads
 * the client's bytes from the master, echoes them, records each CR-ended line and answers it
 * through Execute, which hands scans to Scan to compute synthetic sweep lines from the Setup's
 * crystal. Serve, Send and Wait all poll the read end of the m_wake pipe, and each gives up once
 * the destructor writes a byte there. The Faults garble a line, hang up or go silent at line
 * counts that m_linesServed carries across scans.
 */
#include "tests/acquire/simulated_device.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <numbers>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace quarvo::acquire::simulated {

namespace {

// Tokens are separated by plain spaces, and runs of spaces count as one, so "scan  1 2" yields
// three tokens; a tab stays inside its token.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
        // For the last token, find returns npos; std::min clamps it to the line's size so that
        // substr takes the rest of the line.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        tokens.push_back(line.substr(start, end - start));
        start = end;
    }
    return tokens;
}

// The firmwares read unsigned integers, and stop at the first character that is not a digit.
std::uint64_t Unsigned(const std::string& text) {
    std::uint64_t value = 0;
    // The result of from_chars is not checked. Text that starts with a non-digit, an empty text or
    // a value out of range all leave value at 0, and a number with trailing letters keeps its
    // digits: "12k" gives 12 and "-5" gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int BandwidthHz(int count) {
    // Integer division from a 1 kHz base: count 0 gives 1000 Hz and 9 gives 100 Hz. 511, the
    // largest count Execute lets through, gives 1000 / 512 = 1 Hz.
    return 1000 / (count + 1);
}

} // namespace

Device::Device(Setup setup, Habits habits, Faults faults)
    : m_setup(std::move(setup)), m_habits(std::move(habits)), m_faults(faults),
      m_random(m_setup.Seed), m_silent(faults.Mute) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal for the simulated device");
    m_path = name;
    // Raw before anyone opens it: a banner must arrive as sent, not as cooked input.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_slave < 0 || tcgetattr(m_slave, &settings) != 0)
        throw std::runtime_error("cannot open the simulated device's terminal");
    cfmakeraw(&settings);
    tcsetattr(m_slave, TCSANOW, &settings);
    // A non-blocking master makes write return EAGAIN when the terminal's buffer is full. Send
    // then waits in poll, where a wake byte can still reach it, instead of blocking inside write.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The destructor writes to m_wake[1]. Every poll in Serve, Send and Wait also watches
    // m_wake[0], so that byte stops whichever of them is waiting.
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the simulated device");
    // The banner is written before any client opens the path. m_slave keeps the slave open, so the
    // bytes wait in its input queue and a client reads them as soon as it opens the port.
    if (!m_habits.BannerBeforeOpen.empty())
        Send(m_habits.BannerBeforeOpen + "\r\n" + "ch> ");
    // The thread starts last, so every descriptor it polls already exists.
    m_thread = std::thread([this] { Serve(); });
}

Device::~Device() {
    const char stop = 's';
    // One byte is enough to make m_wake[0] readable for good, since nothing reads it; the result
    // of the write is not used.
    [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &stop, 1);
    // The thread is joined before HangUp closes the descriptors, so Serve never touches a closed
    // descriptor.
    m_thread.join();
    HangUp();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::vector<std::string> Device::Commands() const {
    // Serve appends to m_commands from its own thread, so the copy is made under the same mutex.
    std::lock_guard lock(m_mutex);
    return m_commands;
}

// Closing both ends ends the terminal for the client. m_hungUp tells Serve to return once Execute
// is done; the >= 0 checks let the destructor call this again after Scan has already hung up.
void Device::HangUp() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_hungUp = true;
}

// Sleeps by polling the wake pipe alone. A timeout (0) means the full time passed and gives true,
// while a wake byte or a poll error gives false. ceil turns 0.2 ms into 1 ms so that short waits
// still pause.
bool Device::Wait(double milliseconds) {
    if (milliseconds <= 0)
        return true;
    pollfd wake{m_wake[0], POLLIN, 0};
    return ::poll(&wake, 1, static_cast<int>(std::ceil(milliseconds))) == 0;
}

bool Device::Send(const std::string& bytes) {
    std::size_t sent = 0;
    // After a HangUp m_master is -1, so whatever is left unsent is dropped.
    while (sent < bytes.size() && m_master >= 0) {
        const ssize_t count = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return true; // nobody listens; a real device does not care either
        // The master is full: wait until it takes more bytes, or until the wake pipe says to stop.
        pollfd wait[2] = {{m_master, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(wait, 2, -1);
        if ((wait[1].revents & POLLIN) != 0)
            return false;
    }
    return true;
}

// Echoes, records and answers commands until the wake pipe, a hang-up or a failed Send ends the
// loop. line keeps an unfinished command across reads, and first marks the first chunk for the
// banner habit.
void Device::Serve() {
    std::string line;
    bool first = true;
    for (;;) {
        pollfd wait[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // On EINTR the loop goes on to the non-blocking read, which finds nothing and pauses
        // below.
        if (::poll(wait, 2, -1) < 0 && errno != EINTR)
            return;
        if ((wait[1].revents & POLLIN) != 0)
            return;
        char bytes[512];
        const ssize_t count = ::read(m_master, bytes, sizeof bytes);
        // A failed or empty read pauses 5 ms through Wait, so the loop does not spin while read
        // keeps failing.
        if (count <= 0) {
            // No one has the terminal open (EIO): wait for the next one.
            if (!Wait(5))
                return;
            continue;
        }
        // While silent, bytes are read and thrown away: nothing is echoed, recorded or answered.
        if (m_silent)
            continue;
        std::string out;
        // The banner goes out only with the first chunk read, ahead of its echo.
        if (first && m_habits.BannerOnFirstByte)
            out += "\r\nNanoVNA Shell\r\nch> ";
        first = false;
        for (ssize_t i = 0; i < count; ++i) {
            const char c = bytes[i];
            // LF is dropped and only CR ends a command, so "scan 1 2\r\n" counts as one command.
            if (c == '\n')
                continue;
            if (c != '\r') {
                line += c;
                out += c;
                continue;
            }
            // The echo, with CR LF, is sent before Execute runs, so the client reads its own line
            // before the answer, as from a real device.
            out += "\r\n";
            if (!Send(out))
                return;
            out.clear();
            {
                std::lock_guard lock(m_mutex);
                m_commands.push_back(line);
            }
            const std::string answer = Execute(line);
            line.clear();
            // HangUp has closed the master, so the thread ends here; the destructor's join then
            // returns at once.
            if (m_hungUp)
                return;
            // Going silent drops the rest of this chunk; the answer lines were already sent by
            // Scan, with no prompt after them.
            if (m_silent)
                break;
            // An empty answer, such as the one for pause, still gets its prompt.
            if (!Send(answer + "ch> "))
                return;
        }
        // The echo of a command not yet ended by CR is sent now rather than held back until the CR
        // arrives.
        if (!m_silent && !out.empty() && !Send(out))
            return;
    }
}

// Each style goes through to_chars. PlusSigned writes from buffer + 1 so that a '+' fits in front
// of a non-negative value: 0.5 gives "+0.500000", while -0.25 gives "-0.250000" with the sign that
// to_chars wrote itself.
std::string Device::Number(double value) const {
    char buffer[64];
    std::to_chars_result result{};
    switch (m_habits.Numbers) {
    case NumberStyle::Fixed9:
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9);
        break;
    case NumberStyle::Scientific:
        result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
        break;
    case NumberStyle::Shortest:
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
        break;
    case NumberStyle::PlusSigned: {
        const auto end =
            std::to_chars(buffer + 1, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        if (value >= 0) {
            buffer[0] = '+';
            return std::string(buffer, end.ptr);
        }
        return std::string(buffer + 1, end.ptr);
    }
    }
    return std::string(buffer, result.ptr);
}

// The first token picks the command. Unknown ones, and info or bandwidth when the habits lack
// them, answer "name?". The answer carries no prompt, because Serve adds it.
std::string Device::Execute(const std::string& line) {
    const std::vector<std::string> tokens = Split(line);
    if (tokens.empty())
        return {};
    const std::string& command = tokens.front();
    if (command == "version")
        return m_habits.Version + "\r\n";
    if (command == "info" && m_habits.HasInfo) {
        std::string info = "Board: " + m_habits.Board + "\r\n";
        info += "2019-2026 simulated for the tests\r\n";
        // A positive StatedPoints replaces MaxPoints in the stated count, so info can state 401
        // while Scan refuses more than 101.
        if (m_habits.InfoStatesPoints)
            info += "Version: " + m_habits.Version + " [p:" +
                    std::to_string(m_habits.StatedPoints > 0 ? m_habits.StatedPoints
                                                             : m_habits.MaxPoints) +
                    ", IF:12k, ADC:192k, Lcd:320x240]\r\n";
        else
            info += "Version: " + m_habits.Version + "\r\n";
        return info;
    }
    if (command == "help") {
        std::string help = "Commands: help exit info echo version reset freq power sweep scan "
                           "data pause resume cal save recall trace marker edelay";
        if (m_habits.HasBandwidth)
            help += " bandwidth";
        return help + "\r\n";
    }
    if (command == "pause" || command == "resume") {
        // Only the flag read by Paused() changes; scans still run while paused.
        m_paused = command == "pause";
        return {};
    }
    if (command == "bandwidth" && m_habits.HasBandwidth) {
        // With one argument the count is set and masked to 9 bits; with none it is only reported.
        // For "600": 600 & 0x1FF = 88, answered as "bandwidth 88 (11Hz)" since 1000 / 89 = 11.
        if (tokens.size() == 2)
            m_bandwidthCount = static_cast<int>(Unsigned(tokens[1]) & 0x1FF);
        return "bandwidth " + std::to_string(m_bandwidthCount) + " (" +
               std::to_string(BandwidthHz(m_bandwidthCount)) + "Hz)\r\n";
    }
    if (command == "scan")
        return Scan(tokens);
    return command + "?\r\n";
}

std::string Device::Scan(const std::vector<std::string>& tokens) {
    // Takes two to four arguments after the command: start, stop, then optional points and
    // outmask.
    if (tokens.size() < 3 || tokens.size() > 5)
        return "usage: scan {start(Hz)} {stop(Hz)} [points] [outmask]\r\n";
    const std::uint64_t start = Unsigned(tokens[1]);
    const std::uint64_t stop = Unsigned(tokens[2]);
    // Text that is not a number reads as 0 here and is refused like a real zero.
    if (start == 0 || stop == 0 || start > stop)
        return "frequency range is invalid\r\n";
    std::uint64_t points = static_cast<std::uint64_t>(m_habits.MaxPoints);
    if (tokens.size() >= 4) {
        points = Unsigned(tokens[3]);
        if (points == 0 || points > static_cast<std::uint64_t>(m_habits.MaxPoints))
            return "sweep points exceeds range " + std::to_string(m_habits.MaxPoints) + "\r\n";
    }
    // Bit 1 asks for the frequency, bit 2 for S11 and bit 4 for S21; channels counts only the
    // S-parameters, for the sweep time.
    const unsigned outmask = tokens.size() == 5 ? static_cast<unsigned>(Unsigned(tokens[4])) : 0;
    const int channels = ((outmask & 2) != 0 ? 1 : 0) + ((outmask & 4) != 0 ? 1 : 0);

    // The whole sweep first, then the lines, as the firmwares do.
    const double scale = 1000.0 / BandwidthHz(m_bandwidthCount);
    // Sweep time = PointMs × (1000 / Hz) × points × channels, at least one channel. With PointMs
    // 0.1, count 9 (100 Hz, scale 10), 101 points and outmask 6, that is 0.1 × 10 × 101 × 2 = 202
    // ms. A wake during the wait ends the scan with no lines.
    if (!Wait(m_habits.PointMs * scale * static_cast<double>(points) * std::max(channels, 1)))
        return {};

    // Each of the two components gets NoiseRms / √2, so the rms of |noise| is NoiseRms.
    std::normal_distribution<double> noise(0, m_setup.NoiseRms / std::numbers::sqrt2);
    const auto noisy = [&](sweep::Complex value) {
        return value + sweep::Complex(noise(m_random), noise(m_random));
    };
    const double r0 = m_setup.fixture == sweep::Fixture::Series ? m_setup.SeriesOhm : 50.0;
    std::string out;
    const std::uint64_t span = stop - start;
    const std::uint64_t steps = points > 1 ? points - 1 : 1;
    const std::string separator = " ";
    for (std::uint64_t i = 0; i < points; ++i) {
        // Frequencies are spread by rounded integer division. For start 1000, stop 2000 and 4
        // points, steps is 3: i = 1 gives 1000 + (1000 + 1) / 3 = 1333 and i = 2 gives 1667. A
        // single point has steps 1 and sits at start.
        const std::uint64_t f = start + (i * span + steps / 2) / steps;
        const double frequency = static_cast<double>(f);
        const sweep::Complex z = m_setup.Crystal.Z(frequency);
        // The cable: e^(-j 2 w delay) on each way through it.
        const double turns = 2 * frequency * m_setup.DelaySeconds;
        // Taking off the nearest whole turn keeps the angle within ±π, so cos and sin get small
        // arguments even when frequency × delay is large.
        const double angle = -2 * std::numbers::pi * (turns - std::round(turns));
        const sweep::Complex cable(std::cos(angle), std::sin(angle));
        sweep::Complex s11, s21;
        if (m_setup.fixture == sweep::Fixture::Reflection) {
            // Reflection: S11 of z against 50 ohm, rotated by the cable.
            s11 = (z - 50.0) / (z + 50.0) * cable;
        } else {
            // Series-through: z sits between two ports of r0, so S11 = z / (z + 2 r0) and S21 = 2
            // r0 / (2 r0 + z).
            s11 = z / (z + 2 * r0) * cable;
            s21 = 2 * r0 / (2 * r0 + z) * cable;
        }
        std::vector<std::string> fields;
        if ((outmask & 1) != 0)
            fields.push_back(std::to_string(f));
        // The fields come in a fixed order: the frequency, then S11's re and im, then S21's re and
        // im, each pair only when its bit is set.
        for (const auto& [bit, value] : {std::pair{2u, s11}, std::pair{4u, s21}})
            if ((outmask & bit) != 0) {
                const sweep::Complex measured = noisy(value);
                fields.push_back(Number(measured.real()));
                fields.push_back(Number(measured.imag()));
            }
        // With no known bit set the point gives no line, and it counts in neither m_linesServed
        // nor m_pointsServed.
        if (fields.empty())
            continue;
        std::string text;
        for (std::size_t k = 0; k < fields.size(); ++k)
            text += (k > 0 ? separator : "") + fields[k];
        if (m_habits.TrailingSpaces)
            text += ' ';
        // GarbleLine matches the line index counted over every scan, and only once, because
        // m_garbled latches it. GarbleEveryScan hits the middle point of each scan: i = 50 for 101
        // points.
        const bool garble = (m_faults.GarbleLine == m_linesServed && !m_garbled) ||
                            (m_faults.GarbleEveryScan && i == points / 2);
        if (garble) {
            // Bytes lost on the way: two numbers run together.
            m_garbled = m_faults.GarbleLine == m_linesServed || m_garbled;
            // Taking out the first space joins the first two fields into one number-like token.
            text.erase(text.find(' '), 1);
        }
        out += text + "\r\n";
        if (m_habits.BlankLines)
            out += "\r\n";
        ++m_linesServed;
        ++m_pointsServed;
        // The fault counters start at -1, and m_linesServed only grows from 0, so the default
        // never fires. When it does, the lines so far are sent, the port closes, and Serve stops
        // once it sees m_hungUp.
        if (m_linesServed == m_faults.HangUpAfterLines) {
            Send(out);
            HangUp();
            return {};
        }
        // The lines so far are sent with no prompt, and from then on Serve ignores every byte.
        if (m_linesServed == m_faults.SilentAfterLines) {
            Send(out);
            m_silent = true;
            return {};
        }
    }
    // The whole sweep goes back as one answer, and Serve adds the prompt after it.
    return out;
}

} // namespace quarvo::acquire::simulated
