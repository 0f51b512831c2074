// The audio device through a sound server spoken to directly (PulseAudio's protocol; PipeWire speaks it
// too). Unlike SDL's callback, the server says where its playback is: each request tells the player how
// many of the frames handed over are still queued, however long the server's own buffer (20 ms on a
// desktop, a few hundred with wireless headphones or a large graph quantum).
//
// The stream starts no playback on its own and never stops on an underrun (prebuffering off): after the
// program stalls longer than the server's buffer, the server's read position runs on past what was
// written, and the frames that arrive late are dropped in favour of those due now. The music then skips
// what was not heard and stays with the clock, and the playback time the server reports still counts
// every frame in the order it was written.
#include "platform/music_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct ServerOutput {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    OutputFormat format;
    bool started = false;
    uint64_t written = 0;  // frames written since the stream was made
    uint64_t heard = 0;    // the last playback position the server reported, in frames
    std::vector<int16_t> scratch;  // 8-bit output is rendered at 16 bits first
};

// Never destroyed: the server's thread may still call back while the process exits.
ServerOutput& server = *new ServerOutput;

constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(2);

int frame_bytes(const OutputFormat& format)
{
    return format.channels * (format.eight_bit ? 1 : 2);
}

// Frames handed over and not yet heard, now. Under the loop's lock.
int64_t queued_frames_locked()
{
    pa_usec_t played_us = 0;
    if (pa_stream_get_time(server.stream, &played_us) == 0)
        server.heard = played_us * static_cast<uint64_t>(server.format.rate) / 1'000'000;
    return static_cast<int64_t>(server.written) - static_cast<int64_t>(server.heard);
}

void render(void* data, int frames)
{
    OutputRequest request;
    request.clock = OutputClock::reports_queue;
    request.queued_frames = queued_frames_locked();
    request.asked_at = std::chrono::steady_clock::now();
    if (!server.format.eight_bit) {
        fill_output(static_cast<int16_t*>(data), frames, request);
        return;
    }
    fill_output(server.scratch.data(), frames, request);
    auto* out = static_cast<uint8_t*>(data);
    for (int i = 0; i < frames * server.format.channels; ++i)
        out[i] = static_cast<uint8_t>((server.scratch[i] >> 8) + 128);
}

// Writes what the server has room for, a buffer at a time. Under the loop's lock.
void write_available_locked()
{
    const size_t frame = static_cast<size_t>(frame_bytes(server.format));
    size_t room = pa_stream_writable_size(server.stream);
    while (room >= frame) {
        const int frames = static_cast<int>(std::min(room / frame, static_cast<size_t>(server.format.buffer_frames)));
        void* data = nullptr;
        size_t bytes = static_cast<size_t>(frames) * frame;
        if (pa_stream_begin_write(server.stream, &data, &bytes) != 0 || data == nullptr)
            return;
        const int given = static_cast<int>(std::min<size_t>(bytes / frame, static_cast<size_t>(frames)));
        render(data, given);
        if (pa_stream_write(server.stream, data, static_cast<size_t>(given) * frame, nullptr, 0, PA_SEEK_RELATIVE) != 0)
            return;
        server.written += static_cast<uint64_t>(given);
        room = pa_stream_writable_size(server.stream);
    }
}

void on_writable(pa_stream*, size_t, void*)
{
    if (server.started)
        write_available_locked();
}

void on_state(void*, void*)
{
    pa_threaded_mainloop_signal(server.loop, 0);
}

// Waits, the loop's lock held, until ready() or failed() or the time is up: true when ready.
template <typename Ready, typename Failed>
bool wait_locked(Ready ready, Failed failed)
{
    const auto deadline = std::chrono::steady_clock::now() + CONNECT_TIMEOUT;
    while (!ready()) {
        if (failed() || std::chrono::steady_clock::now() > deadline)
            return false;
        // The loop's wait has no time limit: a server that never answers must not hang the start.
        pa_threaded_mainloop_unlock(server.loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(server.loop);
    }
    return true;
}

bool connect_locked()
{
    server.context = pa_context_new(pa_threaded_mainloop_get_api(server.loop), "Kestle/2 Technology Demo");
    if (server.context == nullptr)
        return false;
    pa_context_set_state_callback(server.context, reinterpret_cast<pa_context_notify_cb_t>(on_state), nullptr);
    // No server started on our behalf: without one the show plays through SDL.
    if (pa_context_connect(server.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    return wait_locked([] { return pa_context_get_state(server.context) == PA_CONTEXT_READY; },
                       [] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(server.context)); });
}

// PULSE_LATENCY_MSEC, a user's way to set the server's buffer: taken as the buffer's length here, and
// taken away before libpulse reads it, since libpulse would also turn prebuffering back on. 0: none.
uint32_t latency_asked_ms()
{
    const char* text = std::getenv("PULSE_LATENCY_MSEC");
    const long ms = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    unsetenv("PULSE_LATENCY_MSEC");
    return ms > 0 && ms < 10'000 ? static_cast<uint32_t>(ms) : 0;
}

bool open_stream_locked()
{
    const OutputFormat& format = server.format;
    pa_sample_spec sample_format{};
    sample_format.format = format.eight_bit ? PA_SAMPLE_U8 : PA_SAMPLE_S16NE;
    sample_format.rate = static_cast<uint32_t>(format.rate);
    sample_format.channels = static_cast<uint8_t>(format.channels);
    server.stream = pa_stream_new(server.context, "Music", &sample_format, nullptr);
    if (server.stream == nullptr)
        return false;
    pa_stream_set_state_callback(server.stream, reinterpret_cast<pa_stream_notify_cb_t>(on_state), nullptr);
    pa_stream_set_write_callback(server.stream, on_writable, nullptr);
    const uint32_t buffer_bytes = static_cast<uint32_t>(format.buffer_frames * frame_bytes(format));
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // The whole way to the speaker: four of the show's buffers (93 ms at 44.1 kHz), or longer when the
    // user asks. The show reads the song position ahead by its picture's way to the screen (20-60 ms),
    // which it can only know as far as the music is rendered: the server's buffer keeps that much
    // rendered ahead at its lowest.
    const uint32_t asked_bytes = static_cast<uint32_t>(pa_usec_to_bytes(latency_asked_ms() * PA_USEC_PER_MSEC, &sample_format));
    attributes.tlength = std::max(4 * buffer_bytes, asked_bytes);
    attributes.prebuf = 0;  // never stops on an underrun (see above)
    // Requests of one buffer: the server's buffer stays nearly full and plays through a stall of the
    // program as long as it holds.
    attributes.minreq = buffer_bytes;
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(server.stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return false;
    return wait_locked([] { return pa_stream_get_state(server.stream) == PA_STREAM_READY; },
                       [] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(server.stream)); });
}

void release_locked()
{
    if (server.stream != nullptr) {
        pa_stream_set_write_callback(server.stream, nullptr, nullptr);
        pa_stream_set_state_callback(server.stream, nullptr, nullptr);
        pa_stream_disconnect(server.stream);
        pa_stream_unref(server.stream);
        server.stream = nullptr;
    }
    if (server.context != nullptr) {
        pa_context_set_state_callback(server.context, nullptr, nullptr);
        pa_context_disconnect(server.context);
        pa_context_unref(server.context);
        server.context = nullptr;
    }
}

}  // namespace

bool open_server_output(OutputFormat& format)
{
    server.loop = pa_threaded_mainloop_new();
    if (server.loop == nullptr)
        return false;
    if (pa_threaded_mainloop_start(server.loop) < 0) {
        pa_threaded_mainloop_free(server.loop);
        server.loop = nullptr;
        return false;
    }
    server.format = format;
    server.started = false;
    server.written = 0;
    server.heard = 0;
    server.scratch.assign(static_cast<size_t>(format.buffer_frames) * static_cast<size_t>(format.channels), 0);
    pa_threaded_mainloop_lock(server.loop);
    const bool opened = connect_locked() && open_stream_locked();
    if (!opened)
        release_locked();
    pa_threaded_mainloop_unlock(server.loop);
    if (!opened) {
        pa_threaded_mainloop_stop(server.loop);
        pa_threaded_mainloop_free(server.loop);
        server.loop = nullptr;
    }
    return opened;
}

void start_server_output()
{
    if (server.loop == nullptr)
        return;
    pa_threaded_mainloop_lock(server.loop);
    server.started = true;
    write_available_locked();  // the server's whole buffer, before it plays the first frame
    pa_operation* uncorked = pa_stream_cork(server.stream, 0, nullptr, nullptr);
    if (uncorked != nullptr)
        pa_operation_unref(uncorked);
    pa_threaded_mainloop_unlock(server.loop);
}

void close_server_output()
{
    if (server.loop == nullptr)
        return;
    pa_threaded_mainloop_lock(server.loop);
    server.started = false;
    release_locked();
    pa_threaded_mainloop_unlock(server.loop);
    pa_threaded_mainloop_stop(server.loop);
    pa_threaded_mainloop_free(server.loop);
    server.loop = nullptr;
}
