// Runs a command-line program as a user runs it, in a folder, with only the environment given
// (and the sanitizers' settings of the test), and catches its exit status and outputs. POSIX.
#pragma once

#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quarvo::test {

// Exit stays −1 when the program cannot be started. A death by signal gives 128 plus the signal
// number, so SIGINT gives 130.
struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// The environment is replaced, not added to: the program sees only these entries and the sanitizer
// settings.
struct TRunOptions {
    std::vector<std::string> Environment{"LC_ALL=en_US.UTF-8"};
    std::string Stdin = "/dev/null"; // a file to read standard input from
    std::string Stdout;              // a file to write standard output to; else caught in Out
    bool TerminalErr = false;        // standard error a pseudo-terminal, read as it comes
};

inline TRun RunProgram(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, TRunOptions options = {}) {
    // Copied from the test's own environment so the program keeps the sanitizer settings; nothing
    // else is inherited.
    for (const char* passed : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(passed))
            options.Environment.push_back(std::string(passed) + '=' + value);
    // envp and argv point into options.Environment and argumentsCopy. Those strings must outlive
    // posix_spawn, and they must be non-const to give char*.
    std::vector<char*> envp;
    for (std::string& entry : options.Environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentsCopy = arguments;
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (std::string& argument : argumentsCopy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Holds the caught stdout and stderr files. It is removed on return, after they are read.
    const TScratchFolder outputs;
    const std::string out = options.Stdout.empty() ? outputs / "stdout" : options.Stdout;
    const std::string err = outputs / "stderr";
    int terminal = -1;
    std::string terminalPath;
    // Opens a pseudo-terminal master and unlocks its slave. The child opens the slave by name as
    // standard error, with O_NOCTTY so the slave does not become its controlling terminal.
    if (options.TerminalErr) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        char path[64] = {};
        grantpt(terminal);
        unlockpt(terminal);
        ptsname_r(terminal, path, sizeof path);
        terminalPath = path;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options.Stdin.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.TerminalErr)
        posix_spawn_file_actions_addopen(&actions, 2, terminalPath.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    // File actions run in order, so the child opens standard input, output and error relative to
    // the test's folder, and only then changes to `folder`. Relative paths among the program's
    // arguments are then relative to `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    TRun run;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    // Reads whatever is there without blocking. When nothing is waiting, checks with WNOHANG
    // whether the child has exited; if it has not, sleeps 2 ms and tries again.
    if (options.TerminalErr) {
        // Read as it comes: a full terminal would stop the command.
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        for (;;) {
            char bytes[4096];
            const ssize_t count = read(terminal, bytes, sizeof bytes);
            if (count > 0) {
                run.Err.append(bytes, static_cast<std::size_t>(count));
                continue;
            }
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;
            usleep(2000);
        }
        // Output written just before the exit may still be waiting, so the terminal is drained
        // once more.
        char bytes[4096];
        for (ssize_t count; (count = read(terminal, bytes, sizeof bytes)) > 0;)
            run.Err.append(bytes, static_cast<std::size_t>(count));
        close(terminal);
    } else {
        waitpid(pid, &status, 0);
        run.Err = ReadBytes(err);
    }
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Out is left empty when standard output went to the caller's file.
    if (options.Stdout.empty())
        run.Out = ReadBytes(out);
    return run;
}

} // namespace quarvo::test
