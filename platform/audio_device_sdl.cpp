// The audio device through SDL: a callback that the device's thread calls for each buffer it needs.
#include "platform/music_output.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace {

struct Device {
    SDL_AudioDeviceID id = 0;
    OutputFormat format;
    std::vector<int16_t> scratch;  // 8-bit output is rendered at 16 bits first
};

// Never destroyed: SDL's audio thread may still call back while the process exits.
Device& device = *new Device;

void fill_device_buffer(void*, Uint8* stream, int length)
{
    const OutputFormat& format = device.format;
    int frame_bytes = format.channels * (format.eight_bit ? 1 : 2);
    int frames = length / frame_bytes;
    if (!format.eight_bit) {
        fill_output(reinterpret_cast<int16_t*>(stream), frames);
        return;
    }
    for (int done = 0; done < frames;) {
        int n = std::min(frames - done, format.buffer_frames);
        fill_output(device.scratch.data(), n);
        for (int i = 0; i < n * format.channels; ++i)
            stream[done * format.channels + i] = static_cast<Uint8>((device.scratch[i] >> 8) + 128);
        done += n;
    }
}

}  // namespace

bool open_audio_device(OutputFormat& format, bool device_format)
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
    device.scratch.assign(static_cast<size_t>(format.buffer_frames) * format.channels, 0);
    return true;
}

void start_audio_device()
{
    if (device.id != 0)
        SDL_PauseAudioDevice(device.id, 0);
}

void close_audio_device()
{
    if (device.id == 0)
        return;
    SDL_CloseAudioDevice(device.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.id = 0;
}
