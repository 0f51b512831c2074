// The audio device: the sound server when one answers and SDL was not told to use another driver, else
// SDL's audio.
#include "platform/music_output.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class Way { none, server, sdl };
Way way = Way::none;

// SDL_AUDIODRIVER names the driver a user wants; the server is only taken when that is the server's.
bool server_wanted()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0 ||
           std::strcmp(driver, "pipewire") == 0;
}

}  // namespace

bool open_audio_device(OutputFormat& format, bool device_format)
{
    if (server_wanted() && open_server_output(format)) {
        way = Way::server;
        return true;
    }
    if (open_sdl_output(format, device_format)) {
        way = Way::sdl;
        return true;
    }
    return false;
}

void start_audio_device()
{
    if (way == Way::server)
        start_server_output();
    else if (way == Way::sdl)
        start_sdl_output();
}

void close_audio_device()
{
    if (way == Way::server)
        close_server_output();
    else if (way == Way::sdl)
        close_sdl_output();
    way = Way::none;
}
