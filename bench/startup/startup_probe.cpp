// Starts a program and reports the time from its start until its first top-level window is
// mapped on the X display, the program's peak resident memory once it has painted, and the CPU
// time all its threads had used when the window was mapped. On a loaded machine the wall time
// carries the waits for a CPU; the CPU time does not. With --windows=N it also reports when the
// Nth top-level window was mapped (the Sweep window of a file given on the command line), or -1
// when that did not happen within SETTLE_MS of the first.
// Usage: startup_probe [--windows=N] SETTLE_MS PROGRAM [ARGS...]
// prints "<map ms> <peak rss KiB> <cpu ms to map>", then " <Nth map ms>" with --windows.
#include <X11/Xlib.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long PeakRssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The first field of each thread's schedstat is its time on a CPU in nanoseconds.
double CpuMs(pid_t pid) {
    double ns = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::string line;
        std::getline(schedstat, line);
        unsigned long long onCpu = 0;
        std::from_chars(line.data(), line.data() + line.size(), onCpu);
        ns += static_cast<double>(onCpu);
    }
    return ns / 1e6;
}

// Waits for the next MapNotify until `deadline`; false when it passed first.
bool NextMap(Display* display, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                return true;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval timeout{.tv_sec = static_cast<time_t>(us / 1000000),
                        .tv_usec = static_cast<suseconds_t>(us % 1000000)};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &timeout);
    }
}

} // namespace

int main(int argc, char** argv) {
    int windows = 1;
    constexpr std::string_view kWindows = "--windows=";
    if (argc > 1 && std::string_view(argv[1]).starts_with(kWindows)) {
        windows = std::atoi(argv[1] + kWindows.size());
        ++argv;
        --argc;
    }
    if (argc < 3 || windows < 1) {
        std::fprintf(stderr, "usage: %s [--windows=N] SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // Without a window manager, mapping a top-level window is a MapNotify on the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    NextMap(display, std::chrono::steady_clock::time_point::max());
    const auto mapped = std::chrono::steady_clock::now();
    const double cpuMs = CpuMs(pid);
    double lastMs = -1;
    const auto settled = mapped + std::chrono::milliseconds(settleMs);
    int seen = 1;
    while (seen < windows && NextMap(display, settled))
        ++seen;
    if (seen == windows && windows > 1)
        lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();

    // Let the first paint finish before reading the peak.
    std::this_thread::sleep_until(settled);
    const long rss = PeakRssKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);

    const double ms = std::chrono::duration<double, std::milli>(mapped - start).count();
    std::printf("%.2f %ld %.2f", ms, rss, cpuMs);
    if (windows > 1)
        std::printf(" %.2f", lastMs);
    std::printf("\n");
    return 0;
}
