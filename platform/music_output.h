// Between the sound library's player and its outputs (the audio device, silent output). Internal to
// platform/.
#pragma once

#include <cstdint>

struct OutputFormat {
    int rate = 44100;
    int channels = 2;
    bool eight_bit = false;
    int buffer_frames = 1024;
};

// Filled by the player: renders frames of interleaved 16-bit samples at the output format, called by
// the output's thread each time the output needs more; the moments of these calls tell the player
// what is being heard.
void fill_output(int16_t* samples, int frames);

// The audio device (SDL). device_format: take the device's own rate and buffer size instead of failing
// over a mismatch; format receives what the device plays.
bool open_audio_device(OutputFormat& format, bool device_format);
void start_audio_device();
void close_audio_device();

// Silent output: renders and drops the music at the pace of real time.
void start_silent_output(const OutputFormat& format);
void stop_silent_output();
