#include "platform/gentle/gentle_guard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

constexpr int CELL = 20;  // pixels a side of the cells the windows are made of
constexpr int CELLS_ACROSS = SCREEN_WIDTH / CELL, CELLS_DOWN = SCREEN_HEIGHT / CELL;
constexpr int WINDOW_CELLS_ACROSS = 5, WINDOW_CELLS_DOWN = 3;  // a window: 100 x 60 pixels
// Every other pixel of every other row is looked at: the areas judged are thousands of pixels.
constexpr int SAMPLE_STEP = 2;
constexpr int WINDOW_PIXELS = WINDOW_CELLS_ACROSS * WINDOW_CELLS_DOWN * CELL * CELL / (SAMPLE_STEP * SAMPLE_STEP);
constexpr double LARGE_AREA = 0.15;     // of a window, changed one way more than the other
constexpr float LUMINANCE_STEP = 0.1f;  // a change this large starts softening
constexpr float SETTLED_STEP = 0.03f;   // softening ends when no large area is this far from the show
constexpr float RED_STEP = 20.0f / 320;  // of the red excess, max(0, R - G - B) in linear components
// A pulse: the presented picture moves towards a flash's picture for a moment, quickly enough to be seen
// as the show's accent, then follows the show slowly. At most one pulse in this long.
constexpr double PULSE_EVERY_MS = 1200;
constexpr double PULSE_MS = 200;
constexpr double PULSE_TAU_MS = 150;
// Following the show after a flash: while the show goes one way (a fade out of a flash), briskly; once it
// has turned back and forth (flashing on), slowly enough that a window swings by less than the smallest
// change that counts as a flash within half a second, until it has gone one way for a while again. Red
// changes are followed more slowly still, since a small change of saturated red counts already.
constexpr double FOLLOW_TAU_MS = 250;
constexpr double SWINGING_FOLLOW_TAU_MS = 1000;
constexpr double SWINGING_MS = 1200;
constexpr double RED_FOLLOW_TAU_MS = 2500;

std::atomic<bool> g_gentle{false};

struct Tables {
    std::array<float, 256> linear{};
    static constexpr int ENCODE_STEPS = 4096;
    std::array<uint8_t, ENCODE_STEPS + 1> encode{};  // linear (0..1 in steps) back to an 8-bit component
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            linear[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        for (int i = 0; i <= ENCODE_STEPS; ++i) {
            const double l = static_cast<double>(i) / ENCODE_STEPS;
            const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            encode[i] = static_cast<uint8_t>(std::clamp(std::lround(c * 255), 0L, 255L));
        }
    }
};
const Tables TABLES;

struct Measure {
    float luminance;
    float red;  // red excess
    bool saturated_red;
};

Measure measure(float r, float g, float b)
{
    const float sum = r + g + b;
    return {0.2126f * r + 0.7152f * g + 0.0722f * b, std::max(0.0f, r - g - b), sum > 0 && r >= 0.8f * sum};
}

Measure measure(uint32_t argb)
{
    return measure(TABLES.linear[argb >> 16 & 0xFF], TABLES.linear[argb >> 8 & 0xFF], TABLES.linear[argb & 0xFF]);
}

// What changed in a large area between two pictures.
struct Change {
    bool large = false;
    bool red = false;    // by its red, not its brightness
    int direction = 0;   // of the window that changed most: +1 brighter, -1 darker
};

// The measures of the colours met last: pictures come in runs of one colour.
struct MeasureCache {
    uint32_t colour = 0;  // no picture has this one: presented colours are opaque
    Measure value{};
    const Measure& of(uint32_t argb)
    {
        if (argb != colour) {
            colour = argb;
            value = measure(argb);
        }
        return value;
    }
};

// +1 when `to` is above `from` by more than `step` (at least, when `or_equal`), -1 below, 0 otherwise.
int moved(float from, float to, float step, bool or_equal)
{
    const float d = to - from;
    if (std::abs(d) > step || (or_equal && std::abs(d) == step))
        return d > 0 ? 1 : -1;
    return 0;
}

// The windows' sums of one kind of change, cell by cell: the largest one way or the other.
int largest_window_sum(const std::array<int, CELLS_ACROSS * CELLS_DOWN>& net)
{
    int most = 0;
    for (int top = 0; top + WINDOW_CELLS_DOWN <= CELLS_DOWN; ++top)
        for (int left = 0; left + WINDOW_CELLS_ACROSS <= CELLS_ACROSS; ++left) {
            int sum = 0;
            for (int y = top; y < top + WINDOW_CELLS_DOWN; ++y)
                for (int x = left; x < left + WINDOW_CELLS_ACROSS; ++x)
                    sum += net[y * CELLS_ACROSS + x];
            if (std::abs(sum) > std::abs(most))
                most = sum;
        }
    return most;
}

using CellSums = std::array<int, CELLS_ACROSS * CELLS_DOWN>;

// The pixels that changed one way less those that went the other, cell by cell, for one step.
struct NetChange {
    CellSums luminance{}, red{};
    bool any = false;
};

Change judge(const NetChange& net)
{
    Change change;
    if (!net.any)
        return change;
    const int needed = static_cast<int>(LARGE_AREA * WINDOW_PIXELS);
    const int luminance = largest_window_sum(net.luminance);
    change.red = std::abs(largest_window_sum(net.red)) >= needed;
    change.large = change.red || std::abs(luminance) >= needed;
    change.direction = luminance > 0 ? 1 : luminance < 0 ? -1 : 0;
    return change;
}

// Whether, in some window, the pixels that changed by LUMINANCE_STEP one way outnumber those that went
// the other way by a large area (flash), and the same for SETTLED_STEP (near): both in one pass.
struct Changes {
    Change flash, near;
};

Changes large_area_changes(std::span<const uint32_t> before, std::span<const uint32_t> after)
{
    NetChange flash, near;
    MeasureCache befores, afters;
    // The red steps scale with the luminance steps.
    constexpr float RED_FLASH_STEP = RED_STEP * LUMINANCE_STEP / LUMINANCE_STEP;
    constexpr float RED_SETTLED_STEP = RED_STEP * SETTLED_STEP / LUMINANCE_STEP;
    for (int y = 0; y < SCREEN_HEIGHT; y += SAMPLE_STEP) {
        const size_t row = static_cast<size_t>(y) * SCREEN_WIDTH;
        const size_t cells = static_cast<size_t>(y / CELL) * CELLS_ACROSS;
        for (int x = 0; x < SCREEN_WIDTH; x += SAMPLE_STEP) {
            if (before[row + x] == after[row + x])
                continue;
            const Measure& a = befores.of(before[row + x]);
            const Measure& b = afters.of(after[row + x]);
            const size_t cell = cells + static_cast<size_t>(x / CELL);
            const bool red = a.saturated_red || b.saturated_red;
            for (auto [net, step, red_step] : {std::tuple{&flash, LUMINANCE_STEP, RED_FLASH_STEP},
                                               std::tuple{&near, SETTLED_STEP, RED_SETTLED_STEP}}) {
                const int luminance = moved(a.luminance, b.luminance, step, true);
                const int redder = red ? moved(a.red, b.red, red_step, false) : 0;
                net->luminance[cell] += luminance;
                net->red[cell] += redder;
                net->any = net->any || luminance != 0 || redder != 0;
            }
        }
    }
    return {judge(flash), judge(near)};
}

void show_as_is(GentleGuard& guard, std::span<const uint32_t> picture)
{
    std::copy(picture.begin(), picture.end(), guard.shown_argb.begin());
    for (size_t i = 0; i < picture.size(); ++i)
        for (int c = 0; c < 3; ++c)
            guard.shown[i * 3 + c] = TABLES.linear[picture[i] >> (16 - 8 * c) & 0xFF];
}

// Moves the presented picture the share `k` of the way towards `goal`, in linear light (as the eye adds
// light up, so that a window's brightness follows smoothly).
void move_towards(GentleGuard& guard, std::span<const uint32_t> goal, float k)
{
    for (size_t i = 0; i < goal.size(); ++i) {
        uint32_t out = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            float& v = guard.shown[i * 3 + c];
            v += k * (TABLES.linear[goal[i] >> shift & 0xFF] - v);
            out |= static_cast<uint32_t>(TABLES.encode[static_cast<int>(v * Tables::ENCODE_STEPS + 0.5f)]) << shift;
        }
        guard.shown_argb[i] = out;
    }
}

}  // namespace

void guard_picture(GentleGuard& guard, std::span<uint32_t, SCREEN_PIXELS> picture, double elapsed_ms)
{
    if (!guard.started) {
        guard.started = true;
        guard.shown.assign(SCREEN_PIXELS * 3, 0);
        guard.shown_argb.assign(SCREEN_PIXELS, 0);
        guard.pulse.assign(SCREEN_PIXELS, 0);
        guard.since_pulse_ms = PULSE_EVERY_MS;
        guard.since_swing_ms = SWINGING_MS;
        show_as_is(guard, picture);
        return;
    }
    guard.since_pulse_ms += elapsed_ms;
    const bool pulsing = guard.pulse_left_ms > 0;
    const Changes changes = large_area_changes(guard.shown_argb, picture);
    const Change& flash = changes.flash;
    if (guard.settled && !flash.large) {
        if (std::memcmp(guard.shown_argb.data(), picture.data(), picture.size_bytes()) != 0)
            show_as_is(guard, picture);
        return;
    }
    if (!pulsing && !flash.large && !changes.near.large) {
        guard.settled = true;
        guard.red = false;
        guard.direction = 0;
        show_as_is(guard, picture);
        return;
    }
    if (flash.large && !flash.red && !pulsing && guard.since_pulse_ms >= PULSE_EVERY_MS) {
        std::copy(picture.begin(), picture.end(), guard.pulse.begin());
        guard.pulse_left_ms = PULSE_MS;
        guard.since_pulse_ms = 0;
        guard.direction = 0;  // the way back from the pulse is no swing of the show's
    }
    guard.settled = false;
    guard.red = flash.red;
    const bool to_pulse = guard.pulse_left_ms > 0;
    guard.since_swing_ms += elapsed_ms;
    if (!to_pulse && flash.direction != 0) {
        if (guard.direction != 0 && flash.direction != guard.direction)
            guard.since_swing_ms = 0;
        guard.direction = flash.direction;
    }
    const double tau = to_pulse                              ? PULSE_TAU_MS
                       : guard.red                           ? RED_FOLLOW_TAU_MS
                       : guard.since_swing_ms < SWINGING_MS ? SWINGING_FOLLOW_TAU_MS
                                                             : FOLLOW_TAU_MS;
    move_towards(guard, to_pulse ? std::span<const uint32_t>(guard.pulse) : std::span<const uint32_t>(picture),
                 static_cast<float>(1 - std::exp(-elapsed_ms / tau)));
    guard.pulse_left_ms = std::max(0.0, guard.pulse_left_ms - elapsed_ms);
    std::copy(guard.shown_argb.begin(), guard.shown_argb.end(), picture.begin());
}

void set_gentle_presentation(bool on) { g_gentle.store(on, std::memory_order_relaxed); }

bool gentle_presentation() { return g_gentle.load(std::memory_order_relaxed); }
