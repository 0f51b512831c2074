/*
 * Forks and executes a program, then talks to it through the parent's ends of two pipes. What it
 * prints gathers in output_ across calls, so a search also finds text that an earlier call read.
 * Once waitpid has reaped the child, exit_code_ holds its result, and neither wait_exit nor the
 * destructor touches that pid again, since the system may give it to another process.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> child_environment(const ChildOptions& options)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        // The programs look for the show's data in KESTLE_DATA before their working folder; the test
        // programs' own KESTLE_DATA (the forged data) must not take the place of the folder a test
        // starts them in. A test that wants it for a child sets it in the child's environment.
        bool replaced = name == "KESTLE_DATA";
        // A name in the options drops the inherited entry with or without a value; the last loop
        // adds back only names with one, so a name paired with nothing ends up removed.
        for (const auto& [key, value] : options.environment)
            replaced = replaced || key == name;
        if (!replaced)
            out.push_back(text);
    }
    for (const auto& [key, value] : options.environment)
        if (value)
            out.push_back(key + "=" + *value);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options)
{
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls follow.
    std::vector<std::string> environment = child_environment(options);
    // These pointers lead into the strings above, which must stay alive and unchanged until
    // execve; a null pointer marks the end of each array.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = options.program.string();
    std::string working_dir = options.working_dir.string();
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // O_CLOEXEC closes these descriptors at execve, while the copies dup2 makes stay open. If the
    // program inherited the write end of its own input, it would never see that input end.
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        // _exit leaves the exit handlers and unflushed stdio buffers that fork copied from the
        // test alone; wait_exit then reports 127.
        if (chdir(working_dir.c_str()) != 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in_pipe[0]);
    // While the parent held this write end, read could never report the end of the output.
    close(out_pipe[1]);
    input_ = in_pipe[1];
    output_fd_ = out_pipe[0];
    std::signal(SIGPIPE, SIG_IGN);  // writing to a program that has ended must not end the test
}

ChildProcess::~ChildProcess()
{
    if (!exit_code_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (output_fd_ >= 0)
        close(output_fd_);
}

void ChildProcess::write_input(const std::string& text)
{
    if (input_ >= 0 && write(input_, text.data(), text.size()) < 0)
        close_input();
}

void ChildProcess::close_input()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

std::string ChildProcess::read_output_until(const std::string& text, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos && output_fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{output_fd_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the check of the time left, which decides
        // whether to stop.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(output_fd_, buffer, sizeof buffer);
        // At the end of output, or on a read error, output_fd_ becomes -1, so later calls return
        // the gathered text without waiting.
        if (got <= 0) {
            close(output_fd_);
            output_fd_ = -1;
            break;
        }
        output_.append(buffer, static_cast<size_t>(got));
    }
    return output_;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_code_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives -9.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exit_code_;
}

std::filesystem::path programs_dir()
{
    const char* dir = std::getenv("KESTLE_BIN");
    return dir ? dir : ".";
}

std::filesystem::path forged_data_dir()
{
    const char* dir = std::getenv("KESTLE_DATA");
    return dir ? dir : ".";
}
