#include "frontends/windowed/blit_thread.h"

#include "frontends/windowed/main_window.h"
#include "platform/presenter.h"
#include "runtime/frame_lock.h"

#include <SDL.h>

namespace {

// Real time: presenting paces itself by the display, not by the show's clock.
constexpr auto BLIT_SLEEP = std::chrono::milliseconds(4);
// How often a wait for the frame lock looks at the quit flag.
constexpr auto QUIT_CHECK_STEP = std::chrono::milliseconds(10);

void wake_window_thread()
{
    SDL_Event event{};
    event.type = frame_ready_event();
    SDL_PushEvent(&event);
}

void blit_loop(const uint8_t* screen, const std::atomic<bool>& quit)
{
    while (!quit.load()) {
        // A seek fast-forwarding: the picture on show stays, and the show thread has the lock to itself.
        if (picture_held(presenter())) {
            std::this_thread::sleep_for(BLIT_SLEEP);
            continue;
        }
        bool wake;
        {
            // A loading phase holds the frame lock for seconds: the wait looks at the quit flag meanwhile.
            std::unique_lock lock(frame_lock(), std::defer_lock);
            while (!lock.try_lock_for(QUIT_CHECK_STEP))
                if (quit.load())
                    return;
            wake = stage_frame(presenter(), screen);
        }
        if (wake)
            wake_window_thread();
        // The sleep comes after the release: a Linux mutex is not handed to a waiting thread, so a blit
        // thread that slept holding the lock would take it again at once and starve the show thread.
        std::this_thread::sleep_for(BLIT_SLEEP);
    }
}

}  // namespace

BlitThread::BlitThread(const uint8_t* screen) : ended_signal_(ended_.get_future())
{
    frame_ready_event();  // registered before the thread can post it
    thread_ = std::thread([this, screen] {
        blit_loop(screen, quit_);
        ended_.set_value();
    });
}

BlitThread::~BlitThread()
{
    if (thread_.joinable())
        thread_.detach();
}

bool BlitThread::stop(std::chrono::milliseconds limit)
{
    quit_ = true;
    if (ended_signal_.wait_for(limit) != std::future_status::ready)
        return false;
    thread_.join();
    return true;
}
