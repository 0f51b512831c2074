// The blit thread: while the quit flag is clear, it takes the frame lock, expands the screen buffer
// through the current palette into the staging image, releases the lock, wakes the window thread when
// it has taken the previous picture, and sleeps 4 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

class BlitThread {
public:
    BlitThread(const uint8_t* screen);
    ~BlitThread();
    BlitThread(const BlitThread&) = delete;
    BlitThread& operator=(const BlitThread&) = delete;

    // Sets the quit flag and waits up to `limit` for the thread to end (it looks at the flag also while it
    // waits for the frame lock); a thread that does not end in time is left to end with the process.
    // True when it ended.
    bool stop(std::chrono::milliseconds limit);

private:
    std::atomic<bool> quit_{false};
    std::promise<void> ended_;
    std::future<void> ended_signal_;
    std::thread thread_;
};
