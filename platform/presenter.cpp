/*
 * Palette colours arrive through atomics, and pictures pass between threads through one staging
 * image under staging_lock. Staging expands indices to colours, applies the guard and marks the
 * image fresh; taking it clears the mark. While a hold is on, stage_frame leaves the image alone
 * and the window gets it with the note drawn on.
 */
#include "platform/presenter.h"

#include "platform/music.h"

#include <algorithm>


Presenter::Presenter()
{
    for (auto& colour : colours)
        colour.store(widen_colour(0, 0, 0), std::memory_order_relaxed);
}

Presenter& presenter()
{
    // Never destroyed: the blit thread may still run while the process ends.
    static Presenter* instance = new Presenter;
    return *instance;
}

void set_presenter_colours(Presenter& p, int start, int end, const Palette& palette)
{
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i)
        p.colours[i].store(widen_colour(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]),
                           std::memory_order_relaxed);
}

void windowed_palette_hook(int start, int end, const Palette& palette)
{
    set_presenter_colours(presenter(), start, end, palette);
}

namespace {

// With the gentle presentation on, the guard softens the staged image (staging lock held).
void guard_staging(Presenter& p)
{
    if (!gentle_presentation())
        return;
    const auto now = std::chrono::steady_clock::now();
    // On the first guarded image this measures from the clock's epoch, so the elapsed time is
    // large.
    const double elapsed_ms = std::chrono::duration<double, std::milli>(now - p.guarded_at).count();
    p.guarded_at = now;
    guard_picture(p.guard, p.staging, elapsed_ms);
}

}  // namespace

bool stage_frame(Presenter& p, const uint8_t* screen)
{
    // Copied entry by entry without a lock: no single colour is torn, but a palette change under
    // way may be caught half done.
    ColourTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = p.colours[i].load(std::memory_order_relaxed);
    std::lock_guard lock(p.staging_lock);
    if (p.held)
        return false;
    expand_indices(screen, SCREEN_PIXELS, table, p.staging.data());
    guard_staging(p);
    p.staged_at = std::chrono::steady_clock::now();
    // Of two images staged with no take between them, the first returns true and the second false:
    // the earlier notice still stands, and the window finds the newer image.
    bool was_taken = !p.staging_fresh;
    p.staging_fresh = true;
    return was_taken;
}

bool take_staged_frame(Presenter& p, const std::function<void(const uint32_t* image)>& upload)
{
    std::lock_guard lock(p.staging_lock);
    if (!p.staging_fresh)
        return false;
    // upload runs with staging_lock held, so it must not call back into functions here that take
    // the lock.
    upload(p.staging.data());
    p.staging_fresh = false;
    return true;
}

void hold_presented_picture(Presenter& p, bool hold, const SeekNote& note)
{
    std::lock_guard lock(p.staging_lock);
    p.held = hold;
    p.note = note;
}

bool picture_held(Presenter& p)
{
    std::lock_guard lock(p.staging_lock);
    return p.held;
}

// Unlike stage_frame this ignores held, so the picture under the note can be replaced during a
// hold.
bool stage_picture(Presenter& p, const uint8_t* pixels, const Palette& palette)
{
    ColourTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = widen_colour(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
    std::lock_guard lock(p.staging_lock);
    expand_indices(pixels, SCREEN_PIXELS, table, p.staging.data());
    guard_staging(p);
    p.staged_at = {};  // not a frame of the show: nothing to report of its way to the screen
    bool was_taken = !p.staging_fresh;
    p.staging_fresh = true;
    return was_taken;
}

bool take_picture_to_show(Presenter& p, std::array<uint32_t, SCREEN_PIXELS>& image)
{
    std::lock_guard lock(p.staging_lock);
    // While held this succeeds on every call, even with nothing fresh, so a changed note gets
    // drawn.
    if (!p.staging_fresh && !p.held)
        return false;
    // The note goes onto this copy; drawn into staging, its band would darken again with each
    // take.
    image = p.staging;
    p.shown_staged_at = p.held ? std::chrono::steady_clock::time_point{} : p.staged_at;
    p.staging_fresh = false;
    if (p.held)
        draw_seek_note(image.data(), p.note);
    return true;
}

void note_picture_on_screen(Presenter& p)
{
    // The empty time marks a held picture, one from stage_picture, or one already reported.
    if (p.shown_staged_at == std::chrono::steady_clock::time_point{})
        return;
    note_screen_presented(p.shown_staged_at, std::chrono::steady_clock::now());
    p.shown_staged_at = {};  // one report a picture
}
