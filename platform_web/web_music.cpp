// The sound library in the browser: modules are decoded and played by libopenmpt in the page's audio
// worklet; this side keeps the library's calls, its module records and the polls of the show. The
// position a poll reports is the one being heard by the audio clock (the worklet notes each row change
// at its sample frame, the page compares that with the frame leaving the output now); a module that
// starts is reported at its start at once, never the previous one that its last buffers still play.
#include "platform/music.h"

#include "platform/clock.h"
#include "platform/module_file.h"
#include "platform_web/web_page.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct MusicDecoder {
    int id = 0;
};

namespace {

constexpr int WORKLET_RATE_FALLBACK = 44100;

struct Library {
    bool started = false;
    bool silent = false;  // the silent driver: the music plays and keeps time, unheard
    int volume = 100;
    int next_module_id = 1;
    const MusicModule* playing = nullptr;
    uint32_t buffer_frames = 128;  // the worklet's render quantum
};

Library g_library;

struct Polls {
    int pattern = -2;
    int row = -2;
    int position = -2;
};

Polls g_polls;

// The channels a module plays: MTM's count of tracks played per row; S3M's enabled sample channels
// (settings 0-15). 0 for a file that is neither.
uint8_t module_channels(const std::vector<uint8_t>& b)
{
    constexpr size_t MTM_CHANNELS = 33, S3M_SIGNATURE = 0x2C, S3M_CHANNEL_SETTINGS = 0x40, S3M_CHANNELS = 32;
    if (b.size() >= 66 && std::memcmp(b.data(), "MTM", 3) == 0)
        return b[MTM_CHANNELS];
    if (b.size() < S3M_CHANNEL_SETTINGS + S3M_CHANNELS || std::memcmp(&b[S3M_SIGNATURE], "SCRM", 4) != 0)
        return 0;
    const auto first = b.begin() + S3M_CHANNEL_SETTINGS;
    return static_cast<uint8_t>(std::count_if(first, first + S3M_CHANNELS, [](uint8_t setting) { return setting < 16; }));
}

int sdi_start_output()
{
    return 0;
}

void sdi_set_volume(int level)
{
    g_library.volume = std::clamp(level, 0, 100);
    page_music_volume(g_library.silent ? 0 : g_library.volume);
}

int sdi_get_volume()
{
    return g_library.volume;
}

MusicPosition heard_position()
{
    const int heard = page_music_heard();
    if (heard < 0)
        return {};
    return {heard >> 16, heard & 0xFFFF};
}

// A poll that finds the same answer as its previous one is a busy wait: the clock seam then gives the
// browser its turn now and then.
int polled(int value, int& previous)
{
    if (previous == value)
        clock_idle_poll();
    previous = value;
    return value;
}

}  // namespace

uint8_t INITDSMI(uint8_t* channels, uint8_t* sample_size, uint8_t* rate, int /*quality*/, uint8_t /*amplification*/,
                 int /*reserved*/, uint8_t driver, uint32_t* /*buffer_size*/, int /*final_call*/)
{
    if (g_library.started)
        return 1;
    if (driver != DRIVER_DART && driver != DRIVER_DEVICE && driver != DRIVER_NOSOUND)
        return 1;
    // The worklet renders stereo floats at the context's rate; silent output is the same music at gain 0.
    *channels = 2;
    *sample_size = SAMPLE_SIZE_16_BIT;
    *rate = RATE_44_KHZ;
    g_library.started = true;
    g_library.silent = driver == DRIVER_NOSOUND;
    g_library.playing = nullptr;
    page_music_volume(g_library.silent ? 0 : g_library.volume);
    g_polls = {};
    return 0;
}

void CLOSEDSMI()
{
    if (!g_library.started)
        return;
    page_music_stop();
    g_library.playing = nullptr;
    g_library.started = false;
}

int DDSACCESSFUNCTION(const char* name, SdiFunction* function)
{
    struct Entry {
        const char* name;
        SdiFunction function;
    };
    static const Entry entries[] = {
        {"SDIStartOutput", reinterpret_cast<SdiFunction>(&sdi_start_output)},
        {"SDISetVolume", reinterpret_cast<SdiFunction>(&sdi_set_volume)},
        {"SDIGetVolume", reinterpret_cast<SdiFunction>(&sdi_get_volume)},
    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) {
            *function = entry.function;
            return 0;
        }
    }
    *function = nullptr;
    return 1;
}

int AMPLOADMODULE(const char* file_name, int /*options*/, MusicModule** module)
{
    std::vector<uint8_t> bytes;
    if (!read_module_file(file_name, bytes))
        return MODULE_FILE_ERROR;
    const uint8_t channels = module_channels(bytes);
    if (channels == 0 || !module_file_is_complete(bytes))
        return MODULE_FORMAT_ERROR;
    auto* decoder = new MusicDecoder{g_library.next_module_id++};
    page_music_load(decoder->id, bytes.data(), static_cast<uint32_t>(bytes.size()));
    *module = new MusicModule{channels, decoder};
    return 0;
}

void CDISETUPCHANNELS(int /*reserved*/, uint8_t /*channel_count*/)
{
    // The decoder mixes every channel of the module itself; nothing to set up.
}

void AMPPLAYMODULE(MusicModule* module, int options)
{
    if (module == nullptr || !g_library.started)
        return;
    page_music_play(module->decoder->id, (options & 1) != 0);
    g_library.playing = module;
}

void AMPSTOPMODULE()
{
    if (g_library.playing == nullptr)
        return;
    page_music_stop();
    g_library.playing = nullptr;
}

void AMPFREEMODULE(MusicModule* module)
{
    if (module == nullptr)
        return;
    if (g_library.playing == module)
        AMPSTOPMODULE();
    page_music_free(module->decoder->id);
    delete module->decoder;
    delete module;
}

void AMPPAUSEMODULE()
{
    // With or without a module: a module started while paused waits for AMPRESUMEMODULE.
    page_music_pause(true);
}

void AMPRESUMEMODULE()
{
    page_music_pause(false);
}

int AMPGETPATTERN()
{
    return polled(heard_position().order, g_polls.pattern);
}

int AMPGETROW()
{
    return polled(heard_position().row, g_polls.row);
}

MusicPosition music_position()
{
    MusicPosition position = heard_position();
    polled(position.order * 64 + position.row, g_polls.position);
    return position;
}

MusicPosition heard_music_position()
{
    return heard_position();
}

void set_music_sink(MusicSink /*sink*/)
{
    // Nothing renders offline in the browser: the worklet's output goes to the speakers only.
}

MusicOutputStats music_output_stats()
{
    MusicOutputStats stats;
    const int rate = page_music_rate();
    stats.rate = rate > 0 ? rate : WORKLET_RATE_FALLBACK;
    stats.channels = 2;
    stats.buffer_frames = static_cast<int>(g_library.buffer_frames);
    stats.latency_ms = page_music_latency_ms();
    return stats;
}

// Seeking plays a part unseen under the virtual clock, which the page has not (its clock is the
// browser's): there is no output under the virtual clock to move.
OfflineMusicOrigin offline_music_origin()
{
    return {};
}

void set_offline_music_origin(uint64_t /*start_ms*/) {}

void set_fast_offline_mixing(bool /*fast*/) {}

bool move_music_to_real_output(bool /*audible*/)
{
    return false;
}
