// Running one of the programs from a test: its own working folder and environment, standard input and
// output through pipes, and waiting for its end with a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ChildOptions {
    std::filesystem::path program;
    std::filesystem::path working_dir = ".";
    // Variables to set (a value) or remove (no value) on top of the test's environment. The test's
    // KESTLE_DATA is never passed on: set it here when a child should have it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // The command-line arguments after the program's name.
    std::vector<std::string> arguments = {};
};

class ChildProcess {
public:
    // Starts the program; standard error stays the test's, standard input and output are pipes.
    explicit ChildProcess(const ChildOptions& options);
    // Ends a program that still runs (by its process id) and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void write_input(const std::string& text);
    void close_input();
    // Reads standard output until it contains `text` or the time runs out; returns everything read so far.
    std::string read_output_until(const std::string& text, std::chrono::milliseconds limit);
    // The exit code, or -(signal) when a signal ended it; nothing when it still runs after `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    // All output read so far.
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    std::string output_;
    std::optional<int> exit_code_;
};

// Where the build put the programs (KESTLE_BIN) and the forged show data (KESTLE_DATA).
std::filesystem::path programs_dir();
std::filesystem::path forged_data_dir();
