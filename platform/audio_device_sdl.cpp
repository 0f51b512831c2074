// The audio device through SDL: a callback that the device's thread calls for each buffer it needs.
// SDL says nothing of what the device holds beyond the buffer it asks for.
#include "platform/music_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Device {
    SDL_AudioDeviceID id = 0;
    OutputFormat format;
    OutputClock clock = OutputClock::own_crystal;
    std::vector<int16_t> scratch;  // 8-bit output is rendered at 16 bits first
};

// Never destroyed: SDL's audio thread may still call back while the process exits.
Device& device = *new Device;

void fill_device_buffer(void*, Uint8* stream, int length)
{
    const OutputFormat& format = device.format;
    int frame_bytes = format.channels * (format.eight_bit ? 1 : 2);
    int frames = length / frame_bytes;
    OutputRequest request;
    request.clock = device.clock;
    if (!format.eight_bit) {
        fill_output(reinterpret_cast<int16_t*>(stream), frames, request);
        return;
    }
    for (int done = 0; done < frames;) {
        int n = std::min(frames - done, format.buffer_frames);
        fill_output(device.scratch.data(), n, request);
        for (int i = 0; i < n * format.channels; ++i)
            stream[done * format.channels + i] = static_cast<Uint8>((device.scratch[i] >> 8) + 128);
        done += n;
    }
}

// SDL's dummy driver sleeps a buffer's time after each request and its disk driver writes as fast as it
// is let: neither keeps the time of a crystal.
OutputClock clock_of_driver(const char* driver)
{
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0))
        return OutputClock::none;
    return OutputClock::own_crystal;
}

}  // namespace

bool open_sdl_output(OutputFormat& format, bool device_format)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.eight_bit ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = static_cast<Uint16>(std::clamp(format.buffer_frames, 64, 32768));
    want.callback = fill_device_buffer;
    SDL_AudioSpec have{};
    int changes = device_format ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE : 0;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, changes);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    format.rate = have.freq;
    format.buffer_frames = have.samples;
    device.id = id;
    device.format = format;
    device.clock = clock_of_driver(SDL_GetCurrentAudioDriver());
    device.scratch.assign(static_cast<size_t>(format.buffer_frames) * format.channels, 0);
    return true;
}

void start_sdl_output()
{
    if (device.id != 0)
        SDL_PauseAudioDevice(device.id, 0);
}

void close_sdl_output()
{
    if (device.id == 0)
        return;
    SDL_CloseAudioDevice(device.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.id = 0;
}
