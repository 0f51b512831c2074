// The windowed program's presentation path, apart from any window system: the colours that the palette
// hook sets, the staging image that the blit thread expands from the screen buffer under the frame lock,
// and the hand-over of that image to the window thread, which alone talks to the display.
#pragma once

#include "platform/gentle/gentle_guard.h"
#include "platform/indexed_image.h"
#include "platform/palette_record.h"
#include "platform/seek_note.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

struct Presenter {
    Presenter();

    // 0xAARRGGBB per palette entry; written by the palette hook on the show thread, which takes no lock.
    std::array<std::atomic<uint32_t>, 256> colours;
    std::mutex staging_lock;
    std::array<uint32_t, SCREEN_PIXELS> staging{};  // guarded by staging_lock
    bool staging_fresh = false;                     // a staged image the window thread has not taken yet
    std::chrono::steady_clock::time_point staged_at{};  // when the staged image was taken from the screen
    std::chrono::steady_clock::time_point shown_staged_at{};  // the same, of the image taken to show (window thread)
    // A seek fast-forwarding: the staged image stays (the blit thread stages nothing) and the window
    // shows it with the note. Guarded by staging_lock.
    bool held = false;
    SeekNote note;
    // The gentle presentation (--gentle): the guard over each staged image, and when it last staged one.
    // Guarded by staging_lock.
    GentleGuard guard;
    std::chrono::steady_clock::time_point guarded_at;
};

// The program's one presenter (the palette hook has no context argument).
Presenter& presenter();

// Sets entries start..end from a palette of 6-bit components, each widened by shifting left 2 (63
// becomes 252). Last below first sets nothing; entries outside 0..255 are not touched.
void set_presenter_colours(Presenter& p, int start, int end, const Palette& palette);
// The windowed palette hook: set_presenter_colours on the program's presenter.
void windowed_palette_hook(int start, int end, const Palette& palette);

// Blit thread: expands the 320 x 200 screen through the current colours into the staging image. True when
// the window thread had taken the previous image, so that it needs to be told about this one.
bool stage_frame(Presenter& p, const uint8_t* screen);
// Holding the picture on show with a note under it (hold), or showing the screen again; any thread.
void hold_presented_picture(Presenter& p, bool hold, const SeekNote& note);
bool picture_held(Presenter& p);
// Stages a picture given with its own palette (the picture at a seek's moment), as the blit thread
// stages the screen. True when the window thread had taken the previous image.
bool stage_picture(Presenter& p, const uint8_t* pixels, const Palette& palette);
// Window thread: the image to show now, into `image`: the staged one, with the note while held. False
// when nothing new is to be shown (no fresh image and not held).
bool take_picture_to_show(Presenter& p, std::array<uint32_t, SCREEN_PIXELS>& image);

// Window thread, right after the picture taken to show is on screen: reports how long it took from the
// show's frame to the screen (note_screen_presented, with the moment the blit thread staged it).
void note_picture_on_screen(Presenter& p);

// Window thread: when a staged image is waiting, hands it to upload (under the staging lock) and
// returns true.
bool take_staged_frame(Presenter& p, const std::function<void(const uint32_t* image)>& upload);
