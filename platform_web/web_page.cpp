/*
 * Carries the program's calls over to the page's JavaScript and brings its answers back, for the
 * clock seam, the music and the show's reports. Apart from the time reading, each function wraps
 * one EM_JS body; only numbers cross that border, so flags go as 0 or 1, and text and bytes as
 * addresses in the program's memory. The sleep, the yield and the wait for release suspend the
 * whole C++ stack through Asyncify until the page calls wake_up.
 */
#include "platform_web/web_page.h"

#include <emscripten.h>

// Each call goes to the page's object `Module.kestlePage`, made by kestle-page.js before the program runs.

double page_now_ms()
{
    return emscripten_get_now();
}

// The page wakes the show thread, so that a program the page has left (a seek starts a new one) never
// runs again.
EM_JS(void, page_sleep_js, (uint32_t ms), {
    Asyncify.handleSleep(function(wake_up) { Module.kestlePage.sleep(ms, wake_up); });
});

void page_sleep_ms(uint32_t ms)
{
    page_sleep_js(ms);
}

// While the stack is suspended the page may call exports such as kestle_hold_show, so the clock
// looks for a hold after each turn. Such an export must not sleep itself: Asyncify keeps one
// suspended stack at a time.
EM_JS(void, page_yield_js, (), {
    Asyncify.handleSleep(function(wake_up) { Module.kestlePage.yieldTurn(wake_up); });
});

void page_yield()
{
    page_yield_js();
}

// A wake-up alone does not end the hold: the caller loops until its held flag is cleared.
EM_JS(void, page_wait_for_release_js, (), {
    Asyncify.handleSleep(function(wake_up) { Module.kestlePage.whenReleased(wake_up); });
});

void page_wait_for_release()
{
    page_wait_for_release_js();
}

// A negative answer means no reading; the clock then leaves the whole hold out. Otherwise a hold
// of 500 ms in which the audio moved 40 leaves out 460.
EM_JS(double, page_audio_ms_js, (), { return Module.kestlePage.audioMs(); });

double page_audio_ms()
{
    return page_audio_ms_js();
}

// slice copies the bytes, which it must: the caller's vector is gone once AMPLOADMODULE returns.
EM_JS(void, page_music_load_js, (int id, const uint8_t* bytes, uint32_t size), {
    Module.kestlePage.music.load(id, HEAPU8.slice(bytes, bytes + size));
});

void page_music_load(int id, const uint8_t* bytes, uint32_t size)
{
    page_music_load_js(id, bytes, size);
}

EM_JS(void, page_music_play_js, (int id, int loop), { Module.kestlePage.music.play(id, loop != 0); });

void page_music_play(int id, bool loop)
{
    page_music_play_js(id, loop ? 1 : 0);
}

EM_JS(void, page_music_play_from_js, (int id, int loop, int order, int row, double skip_ms), {
    Module.kestlePage.music.playFrom(id, loop != 0, order, row, skip_ms);
});

void page_music_play_from(int id, bool loop, int order, int row, double skip_ms)
{
    page_music_play_from_js(id, loop ? 1 : 0, order, row, skip_ms);
}

EM_JS(void, page_music_stop_js, (), { Module.kestlePage.music.stop(); });

void page_music_stop()
{
    page_music_stop_js();
}

EM_JS(void, page_music_free_js, (int id), { Module.kestlePage.music.free(id); });

void page_music_free(int id)
{
    page_music_free_js(id);
}

EM_JS(void, page_music_pause_js, (int paused), { Module.kestlePage.music.pause(paused != 0); });

void page_music_pause(bool paused)
{
    page_music_pause_js(paused ? 1 : 0);
}

EM_JS(void, page_music_volume_js, (int level), { Module.kestlePage.music.volume(level); });

void page_music_volume(int level)
{
    page_music_volume_js(level);
}

// Order and row come packed in one number, order * 65536 + row: 196620 is order 3, row 12. Below 0
// means no position.
EM_JS(int, page_music_heard_js, (), { return Module.kestlePage.music.heard(); });

int page_music_heard()
{
    return page_music_heard_js();
}

EM_JS(int, page_music_rate_js, (), { return Module.kestlePage.music.rate(); });

int page_music_rate()
{
    return page_music_rate_js();
}

EM_JS(double, page_music_latency_ms_js, (), { return Module.kestlePage.music.latencyMs(); });

double page_music_latency_ms()
{
    return page_music_latency_ms_js();
}

EM_JS(void, page_message_js, (const char* title, const char* text), {
    Module.kestlePage.message(UTF8ToString(title), UTF8ToString(text));
});

void page_message(const char* title, const char* text)
{
    page_message_js(title, text);
}

EM_JS(void, page_show_ended_js, (), { Module.kestlePage.ended(); });

void page_show_ended()
{
    page_show_ended_js();
}

EM_JS(void, page_seek_began_js, (double target_ms, const char* note), {
    Module.kestlePage.seekBegan(target_ms, UTF8ToString(note));
});

void page_seek_began(double target_ms, const char* note)
{
    page_seek_began_js(target_ms, note);
}

EM_JS(void, page_seek_progress_js, (double fraction), { Module.kestlePage.seekProgress(fraction); });

void page_seek_progress(double fraction)
{
    page_seek_progress_js(fraction);
}

// The picture is passed as a bare address into g_canvas, which the next kestle_canvas_frame
// overwrites.
EM_JS(void, page_seek_arrived_js, (double target_ms, const uint32_t* picture), {
    Module.kestlePage.seekArrived(target_ms, picture);
});

void page_seek_arrived(double target_ms, const uint32_t* picture)
{
    page_seek_arrived_js(target_ms, picture);
}
