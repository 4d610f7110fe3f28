// Starts a program and reports the time from its start until its first top-level window is
// mapped on the X display, the program's peak resident memory once it has painted, and the CPU
// time all its threads had used when the window was mapped. On a loaded machine the wall time
// carries the waits for a CPU; the CPU time does not.
// Usage: startup_probe SETTLE_MS PROGRAM [ARGS...]
// prints "<map ms> <peak rss KiB> <cpu ms to map>".
#include <X11/Xlib.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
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
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    const auto mapped = std::chrono::steady_clock::now();
    const double cpuMs = CpuMs(pid);

    // Let the first paint finish before reading the peak.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = PeakRssKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);

    const double ms = std::chrono::duration<double, std::milli>(mapped - start).count();
    std::printf("%.2f %ld %.2f\n", ms, rss, cpuMs);
    return 0;
}
