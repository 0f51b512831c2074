// The module-playing sound library: the driver loader (INITDSMI, CLOSEDSMI, DDSACCESSFUNCTION and the
// driver functions "SDIStartOutput", "SDISetVolume", "SDIGetVolume") and the player (AMP...), decoding
// MTM and S3M modules and sending them to the audio device, to silent output that keeps time, or, under
// the virtual clock, to an offline renderer that moves in lockstep with virtual time.
//
// The playing position that AMPGETPATTERN and AMPGETROW report is the one being heard: the order and row
// of the samples leaving the output now, not of those rendered ahead into the device's buffer. A module
// that starts is reported at its start at once, and a stopped one as nothing playing, although the
// previous module's last buffers are still being heard: a poll never reports the module that went before.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

// Driver numbers.
constexpr uint8_t DRIVER_DART = 16;     // the audio device at the requested format
constexpr uint8_t DRIVER_DEVICE = 14;   // the audio device in its own format, else silent output
constexpr uint8_t DRIVER_NOSOUND = 12;  // silent output: the module plays and its position advances

// Format codes of INITDSMI.
constexpr uint8_t SAMPLE_SIZE_8_BIT = 1;
constexpr uint8_t SAMPLE_SIZE_16_BIT = 2;
constexpr uint8_t RATE_44_KHZ = 0;
constexpr uint8_t RATE_22_KHZ = 1;
constexpr uint8_t RATE_11_KHZ = 2;

// Failure codes of AMPLOADMODULE.
constexpr int MODULE_FILE_ERROR = 1;    // missing or unreadable file
constexpr int MODULE_FORMAT_ERROR = 2;  // empty, truncated or not a module

// A loaded module. The decoder behind it belongs to the library.
struct MusicDecoder;
struct MusicModule {
    uint8_t channel_count = 0;
    MusicDecoder* decoder = nullptr;
};

// Starts the library with a driver. channels (1 mono, 2 stereo), sample_size and rate (codes above) are
// requested and receive the format in use. quality 1 mixes with interpolation, 0 without; amplification
// 0-4 ("no" ... "high") is kept for the report; reserved is 0; buffer_size is the output buffer in bytes
// (null: the device's default); final_call is accepted for the callers' sake and changes nothing.
// 0 on success; 1 when the driver is unknown, the library is already started or no device opens.
uint8_t INITDSMI(uint8_t* channels, uint8_t* sample_size, uint8_t* rate, int quality, uint8_t amplification,
                 int reserved, uint8_t driver, uint32_t* buffer_size, int final_call);
// Ends output and closes the library. A playing module stops; loaded modules stay loaded.
void CLOSEDSMI();

// The driver functions, fetched by name with DDSACCESSFUNCTION.
using SdiFunction = void (*)();
using SdiStartOutputFunction = int (*)();  // 0 when output has started
using SdiSetVolumeFunction = void (*)(int volume);  // 0-100
using SdiGetVolumeFunction = int (*)();
// 0 and the function for "SDIStartOutput", "SDISetVolume" or "SDIGetVolume"; else 1 and null.
int DDSACCESSFUNCTION(const char* name, SdiFunction* function);

// Loads a module file (options: 0). 0 and *module set on success; else a failure code and *module as it was.
int AMPLOADMODULE(const char* file_name, int options, MusicModule** module);
// Sets the mixer up for the module's channels.
void CDISETUPCHANNELS(int reserved, uint8_t channel_count);
// Plays the module from its first order; options bit 0: start again at the end, else stop there. A paused
// player stays paused: the module starts when the player resumes.
void AMPPLAYMODULE(MusicModule* module, int options);
void AMPSTOPMODULE();
// Frees a module (stopping it first when it plays); null does nothing.
void AMPFREEMODULE(MusicModule* module);
// Pausing holds the player, with or without a module, until AMPRESUMEMODULE; modules started or stopped
// meanwhile change what it will play, not that it is paused.
void AMPPAUSEMODULE();
void AMPRESUMEMODULE();
// The order-list position being heard (0-based), -1 when no module plays.
int AMPGETPATTERN();
// The row within it, -1 when no module plays.
int AMPGETROW();

// Order and row read together, so that a poll near an order change cannot mix the two.
struct MusicPosition {
    int order = -1;
    int row = -1;
};
MusicPosition music_position();
// The same, for an observer such as a recorder: not a poll of the show, so it never moves virtual time
// and leaves the show's own polls as they would be without it.
MusicPosition heard_music_position();

// Under the virtual clock, music is rendered this far ahead of what is heard, as a real device's buffers
// hold it (0 at the start: heard as soon as it is made). For tests of what the show hears; takes effect
// at once and lasts until changed.
void set_virtual_output_latency_ms(int ms);

// Receives the music rendered under the virtual clock: interleaved 16-bit samples as they are made.
using MusicSink = std::function<void(std::span<const int16_t> samples, int channels, int rate)>;
void set_music_sink(MusicSink sink);

// How the output runs: for benchmarks and the closing report.
struct MusicOutputStats {
    int rate = 0;
    int channels = 0;
    int buffer_frames = 0;      // frames handed to the output per buffer
    double latency_ms = 0;      // how far, on average, the heard position lags the rendered one
    uint64_t buffers = 0;       // buffers filled so far
    double render_cpu_seconds = 0;  // CPU time of the output thread spent filling them
    uint64_t frames = 0;        // frames output so far
};
MusicOutputStats music_output_stats();

// ---- Seeking: a show started part-way under the virtual clock, then handed over to real time ----

// Where the output under the virtual clock began (virtual ms), and whether it runs.
struct OfflineMusicOrigin {
    bool running = false;
    uint64_t start_ms = 0;
};
OfflineMusicOrigin offline_music_origin();
// Moves the origin of the running output under the virtual clock to start_ms (not after now), as if it
// had run since: frames are counted from there, so that rows land on the same frames as in a whole show
// whose output began then.
void set_offline_music_origin(uint64_t start_ms);
// Mixing without interpolation while a seek fast-forwards (the rows come at the same frames: only the
// sound differs, and nobody hears it); off again at the hand-over.
void set_fast_offline_mixing(bool fast);
// The hand-over to real time, in two steps so that the real output already runs when the clock hands
// over. prepare_real_music_output opens the output the music goes on through (the audio device at the
// same format when audible and one takes it, else silent output) and has it play silence meanwhile; call
// it just before the clock seam goes real. move_music_to_real_output, right after, stops the output
// under the virtual clock and goes on with the same module from the same frame, that frame due at the
// hand-over's instant: the real output skips what its queue of silence would make it late by, so that
// music and ticks start out together. (It prepares the output itself when that was not done.) False when
// no output under the virtual clock runs.
bool prepare_real_music_output(bool audible);
bool move_music_to_real_output(bool audible, std::chrono::steady_clock::time_point handed_over_at);

// The time a picture of the show takes to reach the screen, from the frame that read the song position
// to the picture's presentation, as the program's presentation measures it each time it presents: the
// polls then report what will be heard when the picture they pace is seen, so that a cue's picture and
// its beat come together. Averaged over some sixteen reports. Real output only: under the virtual clock
// a picture is seen the moment it is drawn.
void note_picture_delay(std::chrono::microseconds delay);
// The same, from the moments it is made of: the show finished a frame (its song position read, its
// picture in the screen) at the first; a presentation took the screen at `taken_at` and had its picture
// on the display at `shown_at`. One report for each frame finished, so that a scene whose frames are
// paced otherwise leaves the delay as it was.
void note_frame_finished();
void note_screen_presented(std::chrono::steady_clock::time_point taken_at, std::chrono::steady_clock::time_point shown_at);

// For tests of what is heard: the frame leaving the output at `at` (real output only).
uint64_t heard_music_frame(std::chrono::steady_clock::time_point at);
