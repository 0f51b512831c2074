// What the web platform layer asks of the page around it (platform_web/page/kestle-page.js): the page
// owns the audio context and its worklet, the canvas and the keys; the show reaches them through these
// few calls. Internal to platform_web/.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds of page time (performance.now()).
double page_now_ms();
// Yields to the browser for ms milliseconds: the show thread's blocking sleep, unwound by ASYNCIFY.
void page_sleep_ms(uint32_t ms);
// Yields to the browser for one turn of its task loop (no timer, so no clamping of nested timers).
void page_yield();
// Yields to the browser until the page releases the show (R, or the tab shown again). The page stops
// the audio once the show waits here and lets the show go only once the audio runs again.
void page_wait_for_release();
// The audio clock (ms) as the music's heard position reads it: the time of the sample frame leaving the
// output now; negative when the page has no audio clock.
double page_audio_ms();

// The music in the page's audio worklet. Module ids are the sound library's own.
void page_music_load(int id, const uint8_t* bytes, uint32_t size);
void page_music_play(int id, bool loop);
void page_music_stop();
void page_music_free(int id);
void page_music_pause(bool paused);
void page_music_volume(int level);  // 0-100, on the worklet's gain
// The order and row being heard now, by the audio clock: order * 65536 + row, or -1 when none plays.
int page_music_heard();
// Output facts for the statistics: sample rate and the latency the context reports, in milliseconds.
int page_music_rate();
double page_music_latency_ms();

// The show has ended (its closing line is on the screen).
void page_show_ended();
// A message box of the show, written on the page.
void page_message(const char* title, const char* text);

// True while the clock runs virtual time (a seek's fast-forward): what follows time follows it at once,
// and the music is not heard.
bool page_clock_in_virtual_time();

// Reads the modules' song positions frame by frame (song-rows.csv) from the data folder; false with
// `problem` when missing or broken, and the page then cannot seek.
bool page_load_song_rows(std::string& problem);

// The music from a moment within a module, at the hand-over after a seek: the module starts at order
// and row, and `skip_ms` of that row have already been played.
void page_music_play_from(int id, bool loop, int order, int row, double skip_ms);

// A seek's reports: it goes to target_ms ("Going to MM:SS.s  scene"), is `fraction` of the way there,
// and has arrived with the picture at the moment (320 x 200 RGBA, as the canvas takes it).
void page_seek_began(double target_ms, const char* note);
void page_seek_progress(double fraction);
void page_seek_arrived(double target_ms, const uint32_t* picture);

// Page time the show thread has spent working (between its turns given to the browser), for the
// page's statistics of frame cost.
double show_busy_ms();
