/*
 * Opens the sound library with a driver that works, then fetches that driver's output and volume
 * functions by name and starts output through them. start_sound picks one of two paths by
 * show_program(), so the program must be set before it. The windowed path starts the tick timer
 * itself and ends by playing a module; the full-screen path does neither, and
 * start_fullscreen_timer covers its ticks. The muted and quiet flags are read while starting, so
 * they have to be set first.
 */
#include "runtime/sound.h"

#include "formats/fatal_exit.h"
#include "platform/console_keys.h"
#include "platform/message_box.h"
#include "runtime/show.h"
#include "runtime/tick_clock.h"

#include <cstdio>
#include <string>

MusicModule* current_module = nullptr;

namespace {

constexpr uint8_t AMPLIFICATION_AUTO = 1;
constexpr uint32_t DART_BUFFER_BYTES = 4096;

bool g_muted = false;
bool g_quiet = false;

// Null until start_output has fetched them, which is what the two volume wrappers test for.
SdiStartOutputFunction sdi_start_output = nullptr;
SdiSetVolumeFunction sdi_set_volume = nullptr;
SdiGetVolumeFunction sdi_get_volume = nullptr;

// What INITDSMI is asked for and writes back.
struct SoundFormat {
    uint8_t channels = 2;
    uint8_t sample_size = SAMPLE_SIZE_16_BIT;
    uint8_t rate = RATE_44_KHZ;
    uint32_t buffer_size = DART_BUFFER_BYTES;
};

// Turns the library's 0 for success into true. The format goes in by address, so afterwards it can
// differ from what was asked for.
bool init_driver(SoundFormat& format, uint8_t driver, bool with_buffer_size, int final_call)
{
    return INITDSMI(&format.channels, &format.sample_size, &format.rate, 1, AMPLIFICATION_AUTO, 0, driver,
                    with_buffer_size ? &format.buffer_size : nullptr, final_call) == 0;
}

void say(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// A report of what started, which a quiet start leaves out.
void report(const std::string& text)
{
    if (!g_quiet)
        say(text);
}

// Fetches the driver functions and starts output; output that does not start ends the process.
void start_output()
{
    // One variable serves all three fetches, so each result is stored before the next call
    // overwrites it.
    SdiFunction function = nullptr;
    DDSACCESSFUNCTION("SDIStartOutput", &function);
    sdi_start_output = reinterpret_cast<SdiStartOutputFunction>(function);
    DDSACCESSFUNCTION("SDISetVolume", &function);
    sdi_set_volume = reinterpret_cast<SdiSetVolumeFunction>(function);
    DDSACCESSFUNCTION("SDIGetVolume", &function);
    sdi_get_volume = reinterpret_cast<SdiGetVolumeFunction>(function);
    if (sdi_start_output() != 0) {
        fatal_exit_with(EXIT_DEVICE_FAILED, false, "Error starting playing.\n");
    }
}

std::string driver_report(uint8_t driver, const SoundFormat& format, uint8_t amplification)
{
    static const char* const amplifications[] = {"no", "auto", "low", "medium", "high"};
    // A code outside the list gives empty text instead of a bad read: sample_size 2 picks index 1,
    // "16 bits", while 0 gives index -1 and nothing.
    auto pick = [](int code, std::initializer_list<const char*> words) -> std::string {
        return code >= 0 && code < static_cast<int>(words.size()) ? words.begin()[code] : "";
    };
    std::string out = "\n\n";
    out += driver == DRIVER_DART ? "DART" : driver == DRIVER_NOSOUND ? "NOSOUND" : "";
    out += " driver loaded OK at ";
    out += pick(format.sample_size - 1, {"8 bits", "16 bits"});
    out += " resolution, ";
    out += pick(format.rate, {"44", "22", "11"});
    out += " kHz, ";
    out += pick(format.channels - 1, {"mono.\n", "stereo.\n"});
    if (driver == DRIVER_DART)
        out += "DART buffer size is " + std::to_string(format.buffer_size) + ".\n";
    out += "Digital Sound & Music Interface for OS/2 is mixing in quality mode\nwith ";
    out += amplification < 5 ? amplifications[amplification] : "";
    out += " amplification.\n\n";
    return out;
}

void start_windowed_sound()
{
    // Zeroes the tick count, so it comes before the timer that starts posting.
    create_tick_semaphore();
    if (timer_open() != 0) {
        show_message_box("Hi-Res Timer Error", "Driver could not be initialized or not found");
        fatal_exit_with(EXIT_DEVICE_FAILED, false, "");
    }
    timer_start_periodic(TICK_PERIOD_UNITS, post_tick);

    SoundFormat format;
    // Muted tries the silent driver alone. Otherwise the second driver is tried only when DART
    // fails, and without a buffer size.
    const bool started = g_muted ? init_driver(format, DRIVER_NOSOUND, true, 1)
                                 : init_driver(format, DRIVER_DART, true, 1) || init_driver(format, DRIVER_DEVICE, false, 1);
    if (!started) {
        fatal_exit_with(EXIT_FAILED, false, "Error loading sound driver.\n");
    }
    start_output();
    start_module("MIXOLOG.MTM", 0);
}

void start_fullscreen_sound()
{
    SoundFormat format;
    bool dart = !g_muted && init_driver(format, DRIVER_DART, true, 1);
    if (dart) {
        // Probe the format the driver plays, then open it again with a buffer sized for that format.
        CLOSEDSMI();
        // Rate codes run from 0 (44 kHz) to 2 (11 kHz), so the shift halves the buffer with the
        // rate. 44 kHz stereo 16-bit gives 4 * 2 * 2 * 256 = 4096 bytes, 11 kHz mono 8-bit gives
        // 256; both last about 23 ms.
        format.buffer_size = (1u << (2 - format.rate)) * format.channels * format.sample_size * 256;
        dart = init_driver(format, DRIVER_DART, true, 0);
    }
    uint8_t driver = DRIVER_DART;
    // Reached when muted, when the probe fails or when the second opening fails; the hardware text
    // is left out if silence was chosen.
    if (!dart) {
        format.rate = RATE_11_KHZ;
        format.channels = 1;
        format.sample_size = SAMPLE_SIZE_8_BIT;
        init_driver(format, DRIVER_NOSOUND, true, 0);
        if (!g_muted)
            report("\n\nFor audio support, Kestle/2 requires an available soundcard, MMPM/2,\nand Direct Audio Real "
                "Time. The later is a feature of OS/2 Warp 4.0 or above.");
        driver = DRIVER_NOSOUND;
    }
    report(driver_report(driver, format, AMPLIFICATION_AUTO));
    start_output();
}

}  // namespace

void set_sound_muted(bool muted)
{
    g_muted = muted;
}

bool sound_muted()
{
    return g_muted;
}

void set_sound_reports_quiet(bool quiet)
{
    g_quiet = quiet;
}

void start_fullscreen_timer()
{
    create_tick_semaphore();
    if (timer_open() != 0) {
        // Uses say, not report, so a failure shows even on a quiet start.
        say("\n\nThe high resolution timer driver could not be initialized.\nThis driver is a part of OS/2 Warp "
            "4.0 multimedia.\n");
        read_key();
        fatal_exit_with(EXIT_DEVICE_FAILED, false, "");
    }
    report("\n\nHigh resolution timer driver initialized.");
    // Set before the timer starts, because post_tick_while_ticking drops ticks while the flag is
    // not 1.
    ticking_flag = 1;
    timer_start_periodic(TICK_PERIOD_UNITS, post_tick_while_ticking);
}

void start_sound()
{
    if (show_program() == SHOW_FULLSCREEN)
        start_fullscreen_sound();
    else
        start_windowed_sound();
}

int start_module(const char* file_name, int options)
{
    // A successful load replaces current_module, so a module still loaded needs stop_module first.
    int result = AMPLOADMODULE(file_name, 0, &current_module);
    if (result != 0)
        return result;
    CDISETUPCHANNELS(0, current_module->channel_count);
    AMPPLAYMODULE(current_module, options);
    return 0;
}

void stop_module()
{
    if (current_module == nullptr)
        return;
    // Playing stops before the module is freed, and the null afterwards makes a second call do
    // nothing.
    AMPSTOPMODULE();
    AMPFREEMODULE(current_module);
    current_module = nullptr;
}

void stop_sound()
{
    // Closing the timer also lets a later start open it again, since timer_open fails while it is
    // open.
    timer_close();
    CLOSEDSMI();
}

void SDISetVolume(int volume)
{
    if (sdi_set_volume != nullptr)
        sdi_set_volume(volume);
}

int SDIGetVolume()
{
    return sdi_get_volume != nullptr ? sdi_get_volume() : 0;
}
