// Silent output: a thread of its own renders the music at the pace of real time and drops it, so that
// the song position advances as if it were heard.
#include "platform/music_output.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct SilentOutput {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

// Never destroyed: a process may exit while the thread runs.
SilentOutput& silent = *new SilentOutput;

void run_silent_output(OutputFormat format)
{
    using namespace std::chrono;
    // Buffers of at most 20 ms keep the position smooth whatever buffer size was asked for.
    int frames = std::clamp(format.buffer_frames, 1, format.rate / 50);
    std::vector<int16_t> scratch(static_cast<size_t>(frames) * format.channels);
    auto start = steady_clock::now();
    uint64_t total = 0;
    std::unique_lock lock(silent.mutex);
    while (!silent.stop) {
        lock.unlock();
        fill_output(scratch.data(), frames, OutputRequest{});  // keeps no time but the steady clock's
        lock.lock();
        total += static_cast<uint64_t>(frames);
        auto due = start + nanoseconds(total * 1'000'000'000 / static_cast<uint64_t>(format.rate));
        silent.wake.wait_until(lock, due, [] { return silent.stop; });
    }
}

}  // namespace

void start_silent_output(const OutputFormat& format)
{
    silent.stop = false;
    silent.thread = std::thread(run_silent_output, format);
}

void stop_silent_output()
{
    {
        std::lock_guard lock(silent.mutex);
        silent.stop = true;
    }
    silent.wake.notify_all();
    if (silent.thread.joinable())
        silent.thread.join();
}
