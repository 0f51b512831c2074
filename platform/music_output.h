// Between the sound library's player and its outputs (the audio device, silent output). Internal to
// platform/.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

struct OutputFormat {
    int rate = 44100;
    int channels = 2;
    bool eight_bit = false;
    int buffer_frames = 1024;
};

// How an output keeps time, which decides how the player tells what is being heard.
enum class OutputClock {
    // A sound server that says how much it holds: the frames handed over and not yet heard.
    reports_queue,
    // A real device that plays at its own crystal's pace but says nothing of its queue (SDL's drivers):
    // the player reads its pace from the moments of its requests.
    own_crystal,
    // Keeps no time of its own (SDL's dummy and disk drivers, the silent output): the player holds it to
    // the steady clock, skipping what it falls behind by.
    none,
};

constexpr int64_t QUEUE_UNKNOWN = std::numeric_limits<int64_t>::min();

// What an output tells the player with each request.
struct OutputRequest {
    OutputClock clock = OutputClock::none;
    // reports_queue: frames handed over earlier and not yet heard, at the moment of the request
    // (negative when the output ran dry and has played past them); else QUEUE_UNKNOWN.
    int64_t queued_frames = QUEUE_UNKNOWN;
    std::chrono::steady_clock::time_point asked_at = std::chrono::steady_clock::now();
};

// Filled by the player: renders frames of interleaved 16-bit samples at the output format, called by
// the output's thread each time the output needs more.
void fill_output(int16_t* samples, int frames, const OutputRequest& request);

// The audio device: a sound server spoken to directly when one answers (PulseAudio's protocol, which
// PipeWire speaks too), so that its queue is known; else SDL's audio. device_format: take the device's
// own rate and buffer size instead of failing over a mismatch; format receives what the device plays.
bool open_audio_device(OutputFormat& format, bool device_format);
void start_audio_device();
void close_audio_device();

// The two ways to the device (audio_device_server.cpp, audio_device_sdl.cpp).
bool open_server_output(OutputFormat& format);
void start_server_output();
void close_server_output();
bool open_sdl_output(OutputFormat& format, bool device_format);
void start_sdl_output();
void close_sdl_output();

// Silent output: renders and drops the music at the pace of real time.
void start_silent_output(const OutputFormat& format);
void stop_silent_output();
