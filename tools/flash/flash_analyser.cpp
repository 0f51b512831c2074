/*
 * Counts luminance and red flashes by reducing each pixel to fixed-point figures, following each
 * pixel's own extremes, and judging overlapping windows on the balance of recent pixel
 * transitions. Palette frames take their figures from a table and colour frames from a hashed
 * cache; both feed the same histories, so the two kinds can be mixed in one run. Order matters
 * within a frame: begin_frame moves the frame number, opens the second and clears a ring slot,
 * follow_pixel records events under that number, and judge_frame reads them. The first frame only
 * sets up the histories.
 */
#include "tools/flash/flash_analyser.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace flash {
namespace {

constexpr int LUMINANCE_STEP = 1000;  // 0.1: the least change that is a transition
constexpr int DARK_LIMIT = 8000;      // 0.8: the darker side of a transition lies below this
constexpr int RED_STEP = 2000;        // 20: a red transition changes the red excess by more than this
constexpr int WINDOW_STEP = 4;        // pixels between neighbouring windows
constexpr int RECENT_MS = 43;         // pixels changing within this long of each other change together
// Far below any early recent_since: at frame 1 with a ring of 3 that is -2, so an initial 0 would
// pass for a fresh event.
constexpr int32_t LONG_AGO = INT32_MIN / 2;
constexpr uint16_t SATURATED_BIT = 0x8000;  // beside a red excess (at most 32,000) in a pixel's last value

struct LinearTable {
    double of[256];
    LinearTable()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            of[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
};
const LinearTable LINEAR;

double linear(uint8_t component) { return LINEAR.of[component]; }

// One step of a pixel's luminance history: +1 or -1 for a transition made now, 0 for none.
int follow_luminance(uint16_t& low, uint16_t& high, int8_t& direction, int value)
{
    // Before the first transition either direction may trigger, so both extremes are kept. From
    // 3000, a value of 4200 gives +1 and low becomes 4200; 3500 then gives 0 (700 below), and 3100
    // gives -1 (1100 below).
    if (direction == 0) {
        low = static_cast<uint16_t>(std::min<int>(low, value));
        high = static_cast<uint16_t>(std::max<int>(high, value));
        if (value - low >= LUMINANCE_STEP && low < DARK_LIMIT) {
            direction = 1;
            low = static_cast<uint16_t>(value);
            return 1;
        }
        // Changes that stay at or above 8000 make no transition but still widen the range: 9800
        // then 8500 gives 0, and a following 7900 gives -1, measured from the 9800 still in high.
        if (high - value >= LUMINANCE_STEP && value < DARK_LIMIT) {
            direction = -1;
            low = static_cast<uint16_t>(value);
            return -1;
        }
        return 0;
    }
    if (direction > 0) {  // low holds the brightest since the last transition
        // Moving the extreme along with a continued rise keeps a fade one transition, and a
        // reversal is measured from the peak, not from where the rise was detected.
        low = static_cast<uint16_t>(std::max<int>(low, value));
        if (low - value >= LUMINANCE_STEP && value < DARK_LIMIT) {
            direction = -1;
            low = static_cast<uint16_t>(value);
            return -1;
        }
    } else {  // low holds the darkest since the last transition
        low = static_cast<uint16_t>(std::min<int>(low, value));
        if (value - low >= LUMINANCE_STEP && low < DARK_LIMIT) {
            direction = 1;
            low = static_cast<uint16_t>(value);
            return 1;
        }
    }
    return 0;
}

// The same for the red excess; saturated keeps whether low's state (bit 0) and high's (bit 1) were
// saturated red.
int follow_red(uint16_t& low, uint16_t& high, int8_t& direction, uint8_t& saturated, int value, bool red)
{
    const uint8_t now = red ? 1 : 0;
    if (direction == 0) {
        // On a tie the saturated state wins, so it can still qualify a later transition. The mask
        // keeps the other extreme's bit.
        if (value < low || (value == low && red)) {
            low = static_cast<uint16_t>(value);
            saturated = static_cast<uint8_t>((saturated & 2) | now);
        }
        if (value > high || (value == high && red)) {
            high = static_cast<uint16_t>(value);
            saturated = static_cast<uint8_t>((saturated & 1) | now << 1);
        }
        // The step must be exceeded here, while luminance need only reach its own, and one end
        // must be saturated: black to full red goes from 0 to 32000 and gives +1.
        if (value - low > RED_STEP && (red || (saturated & 1))) {
            direction = 1;
            low = static_cast<uint16_t>(value);
            // From here on saturated is just 0 or 1, the state of low, so the branches below test
            // it whole.
            saturated = now;
            return 1;
        }
        if (high - value > RED_STEP && (red || (saturated & 2))) {
            direction = -1;
            low = static_cast<uint16_t>(value);
            saturated = now;
            return -1;
        }
        return 0;
    }
    if (direction > 0) {
        if (value > low) {
            low = static_cast<uint16_t>(value);
            saturated = now;
        }
        if (low - value > RED_STEP && (red || saturated)) {
            direction = -1;
            low = static_cast<uint16_t>(value);
            saturated = now;
            return -1;
        }
    } else {
        if (value < low) {
            low = static_cast<uint16_t>(value);
            saturated = now;
        }
        if (value - low > RED_STEP && (red || saturated)) {
            direction = 1;
            low = static_cast<uint16_t>(value);
            saturated = now;
            return 1;
        }
    }
    return 0;
}

uint64_t eight_bytes(const uint8_t* p)
{
    // Copying allows any alignment; the value is only compared for equality, so byte order has no
    // effect.
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

FlashColour flash_colour(uint8_t red, uint8_t green, uint8_t blue)
{
    const double r = linear(red), g = linear(green), b = linear(blue);
    const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double excess = std::max(0.0, r - g - b) * 320;
    const double sum = r + g + b;
    // White scales to 10000 and full red's excess to 32000, so the excess leaves the top bit free
    // for SATURATED_BIT. The sum test keeps black from dividing by zero and makes it unsaturated.
    return {static_cast<uint16_t>(std::lround(luminance * 10000)), static_cast<uint16_t>(std::lround(excess * 100)),
            sum > 0 && r / sum >= 0.8};
}

// For 320 x 200 a window has 107 x 67 = 7169 pixels, and area_needed_ is a quarter rounded up,
// 1793. It is computed from the window sizes, so those must stay declared before it in the class.
FlashAnalyser::FlashAnalyser(int width, int height, int frames_per_second, int64_t first_frame)
    : width_(width), height_(height), frames_per_second_(std::max(1, frames_per_second)),
      window_width_(std::max(1, (width + 1) / 3)), window_height_(std::max(1, (height + 1) / 3)),
      area_needed_((window_width_ * window_height_ + 3) / 4), first_frame_(first_frame)
{
    // The last column and row of windows are pulled back flush with the edge, so the far pixels
    // are watched too: at width 320 the left edges run 0, 4, ... 212, 213.
    for (int x = 0;; x += WINDOW_STEP) {
        const int left = std::min(x, width_ - window_width_);
        for (int y = 0;; y += WINDOW_STEP) {
            const int top = std::min(y, height_ - window_height_);
            window_x_.push_back(left);
            window_y_.push_back(top);
            if (top == height_ - window_height_)
                break;
        }
        if (left == width_ - window_width_)
            break;
    }
    luminance_windows_.resize(window_x_.size());
    red_windows_.resize(window_x_.size());
    const size_t pixels = static_cast<size_t>(width_) * height_;
    // Rounds to the nearest whole frame, at least one: 60 frames a second gives 3, 25 gives 1.
    const int recent = std::max(1, (RECENT_MS * frames_per_second_ + 500) / 1000);
    for (Tracks* tracks : {&luminance_, &red_}) {
        tracks->value.assign(pixels, 0);
        tracks->low.assign(pixels, 0);
        tracks->high.assign(pixels, 0);
        tracks->direction.assign(pixels, 0);
        tracks->saturated.assign(pixels, 0);
        tracks->event_frame.assign(pixels, LONG_AGO);
        tracks->event_direction.assign(pixels, 0);
        tracks->events_per_frame.assign(static_cast<size_t>(recent), 0);
    }
    previous_pixels_.assign(pixels, 0);
    // The extra first row and column are never written and stay 0, so windows touching the top or
    // left edge need no special case.
    const size_t sums = static_cast<size_t>(width_ + 1) * (height_ + 1);
    net_sums_.assign(sums, 0);
}

void FlashAnalyser::start(std::span<const uint8_t> pixels)
{
    for (size_t i = 0; i < previous_pixels_.size(); ++i)
        start_pixel(i, table_[pixels[i]]);
}

// Direction stays 0 and both extremes take the pixel's first value, so the first change is
// measured from the first frame and not from the constructor's zeros.
void FlashAnalyser::start_pixel(size_t i, const FlashColour& c)
{
    luminance_.low[i] = luminance_.high[i] = luminance_.value[i] = c.luminance;
    red_.low[i] = red_.high[i] = c.red;
    red_.value[i] = static_cast<uint16_t>(c.red | (c.saturated_red ? SATURATED_BIT : 0));
    red_.saturated[i] = c.saturated_red ? 3 : 0;
}

// A pixel's history moves only when its value does: following the same value twice changes nothing.
void FlashAnalyser::follow_pixel(size_t i, const FlashColour& c)
{
    // begin_frame has already cleared this slot for the current frame_; both rings have the same
    // length, so one slot number serves both.
    const size_t slot = static_cast<size_t>(frame_) % luminance_.events_per_frame.size();
    if (c.luminance != luminance_.value[i]) {
        luminance_.value[i] = c.luminance;
        if (int d = follow_luminance(luminance_.low[i], luminance_.high[i], luminance_.direction[i], c.luminance)) {
            // Only the latest event is kept, so a pixel that goes up and back within the recent
            // frames counts just for its last direction.
            luminance_.event_frame[i] = static_cast<int32_t>(frame_);
            luminance_.event_direction[i] = static_cast<int8_t>(d);
            ++luminance_.events_per_frame[slot];
        }
    }
    // With the flag packed in, a change of saturation alone also reaches follow_red, where it can
    // matter on a tie.
    const uint16_t red = static_cast<uint16_t>(c.red | (c.saturated_red ? SATURATED_BIT : 0));
    if (red != red_.value[i]) {
        red_.value[i] = red;
        if (int d = follow_red(red_.low[i], red_.high[i], red_.direction[i], red_.saturated[i], c.red, c.saturated_red)) {
            red_.event_frame[i] = static_cast<int32_t>(frame_);
            red_.event_direction[i] = static_cast<int8_t>(d);
            ++red_.events_per_frame[slot];
        }
    }
}

bool FlashAnalyser::begin_frame()
{
    ++frame_;
    // Seconds follow the show's frames: with first_frame_ 90 at 60 frames a second, the first
    // frame falls in second 1 and the next second opens 30 frames later.
    const int64_t second = (first_frame_ + frame_) / frames_per_second_;
    if (seconds_.empty() || seconds_.back().second != second) {
        seconds_.push_back({.second = static_cast<int>(second)});
        // Counts restart but directions stay, so a window still going the same way across the
        // boundary is not counted again.
        for (WindowState& w : luminance_windows_)
            w.count = 0;
        for (WindowState& w : red_windows_)
            w.count = 0;
    }
    if (frame_ == 0)
        return false;
    // This slot last served the frame one ring length ago, which has just left the recent span.
    const size_t slot = static_cast<size_t>(frame_) % luminance_.events_per_frame.size();
    luminance_.events_per_frame[slot] = red_.events_per_frame[slot] = 0;
    return true;
}

void FlashAnalyser::judge_frame()
{
    // Only the luminance share goes into largest_area; the red call is made for its transition
    // count alone.
    const double area = judge_windows(luminance_, luminance_windows_, &FlashSecond::transitions);
    judge_windows(red_, red_windows_, &FlashSecond::red_transitions);
    seconds_.back().largest_area = std::max(seconds_.back().largest_area, area);
}

void FlashAnalyser::add_frame(std::span<const uint8_t> pixels, std::span<const uint8_t, 768> colours)
{
    const size_t count = previous_pixels_.size();
    // A short frame is dropped before any state moves, so it takes no place in the count of
    // frames.
    if (pixels.size() < count)
        return;
    // Comparing indices works only if the frame before used this same palette. After a colour
    // frame previous_pixels_ is out of date, so every pixel must be followed.
    const bool new_colours = frame_ < 0 || previous_was_argb_ ||
                             std::memcmp(colours.data(), previous_colours_, sizeof previous_colours_) != 0;
    previous_was_argb_ = false;
    if (new_colours) {
        for (int i = 0; i < 256; ++i)
            table_[i] = flash_colour(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
        std::memcpy(previous_colours_, colours.data(), sizeof previous_colours_);
    }
    if (!begin_frame()) {
        start(pixels);
        std::copy_n(pixels.begin(), count, previous_pixels_.begin());
        return;
    }
    // An unchanged index may now stand for another colour; follow_pixel passes over pixels whose
    // figures stayed the same.
    if (new_colours) {
        for (size_t i = 0; i < count; ++i)
            follow_pixel(i, table_[pixels[i]]);
    } else {
        // The same colours: only pixels whose index changed can change; eight at a time are passed over.
        const uint8_t* now = pixels.data();
        const uint8_t* before = previous_pixels_.data();
        size_t i = 0;
        for (; i + 8 <= count; i += 8)
            if (eight_bytes(now + i) != eight_bytes(before + i))
                for (size_t j = i; j < i + 8; ++j)
                    if (now[j] != before[j])
                        follow_pixel(j, table_[now[j]]);
        for (; i < count; ++i)
            if (now[i] != before[i])
                follow_pixel(i, table_[now[i]]);
    }
    std::copy_n(pixels.begin(), count, previous_pixels_.begin());
    judge_frame();
}

void FlashAnalyser::add_frame(std::span<const uint32_t> colours)
{
    const size_t count = previous_pixels_.size();
    if (colours.size() < count)
        return;
    // Only pixels whose colour changed since a frame of colours before can change; after a frame through a
    // palette, every pixel is followed.
    const bool after_colours = previous_was_argb_;
    previous_was_argb_ = true;
    previous_argb_.resize(count);
    auto colour_of = [this](uint32_t argb) -> const FlashColour& {
        // The top 12 bits of the wrapped product pick one of 4096 entries. A colour that lands on
        // a taken entry replaces it, so the returned reference must be used before the next call.
        ColourCacheEntry& entry = colour_cache_[(argb * 2654435761u) >> (32 - COLOUR_CACHE_BITS)];
        if (entry.argb != argb) {
            entry.argb = argb;
            entry.colour = flash_colour(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                        static_cast<uint8_t>(argb));
        }
        return entry.colour;
    };
    if (!begin_frame()) {
        for (size_t i = 0; i < count; ++i)
            start_pixel(i, colour_of(colours[i]));
        std::copy_n(colours.begin(), count, previous_argb_.begin());
        return;
    }
    for (size_t i = 0; i < count; ++i)
        if (!after_colours || colours[i] != previous_argb_[i])
            follow_pixel(i, colour_of(colours[i]));
    std::copy_n(colours.begin(), count, previous_argb_.begin());
    judge_frame();
}

double FlashAnalyser::judge_windows(Tracks& tracks, std::vector<WindowState>& windows, int FlashSecond::*total)
{
    // Without events in the ring every net sum would be 0 and no window could reach area_needed_,
    // so the table need not be built.
    int recent_events = 0;
    for (int n : tracks.events_per_frame)
        recent_events += n;
    if (recent_events == 0)
        return 0;
    // The summed-area table of the pixels that made a transition lately, up counting +1 and down -1: a
    // window's sum is what went one way less what went the other.
    const int32_t recent_since = static_cast<int32_t>(frame_) - static_cast<int32_t>(tracks.events_per_frame.size());
    const size_t stride = static_cast<size_t>(width_) + 1;
    const int32_t* event_frame = tracks.event_frame.data();
    const int8_t* event_direction = tracks.event_direction.data();
    for (int y = 0; y < height_; ++y) {
        int32_t row = 0;
        const size_t pixel_row = static_cast<size_t>(y) * width_;
        const int32_t* above = &net_sums_[static_cast<size_t>(y) * stride + 1];
        int32_t* sums = &net_sums_[static_cast<size_t>(y + 1) * stride + 1];
        for (int x = 0; x < width_; ++x) {
            const size_t i = pixel_row + static_cast<size_t>(x);
            // Strictly greater, so one ring length of frames counts: at frame 10 with a ring of 3,
            // recent_since is 7 and events of frames 8, 9 and 10 are taken.
            if (event_frame[i] > recent_since)
                row += (event_direction[i] > 0) - (event_direction[i] < 0);
            sums[x] = above[x] + row;
        }
    }
    auto window_sum = [&](const std::vector<int32_t>& sums, size_t w) {
        const size_t left = static_cast<size_t>(window_x_[w]), top = static_cast<size_t>(window_y_[w]);
        const size_t right = left + static_cast<size_t>(window_width_), bottom = top + static_cast<size_t>(window_height_);
        // Taking off the strips to the left and above removes their shared corner twice, so it is
        // added back.
        return sums[bottom * stride + right] - sums[bottom * stride + left] - sums[top * stride + right] +
               sums[top * stride + left];
    };
    int largest = 0;
    FlashSecond& now = seconds_.back();
    for (size_t w = 0; w < windows.size(); ++w) {
        // What changed one way and not undone the other way in the same window: a picture sliding across
        // the window brightens it at one edge as it darkens it at the other, and is no flash.
        const int net = window_sum(net_sums_, w);
        // Taken before the threshold test, so windows that fall short of a transition still show
        // in the share.
        largest = std::max(largest, std::abs(net));
        if (std::abs(net) < area_needed_)
            continue;
        WindowState& window = windows[w];
        const int8_t direction = net > 0 ? 1 : -1;
        // An event stays in the sums for as many frames as the ring holds, so one change can pass
        // the threshold repeatedly; only a new direction counts. A window starts at direction 0,
        // so its first pass counts.
        if (direction != window.direction) {
            window.direction = direction;
            ++window.count;
            // The second keeps the highest count of a single window, not a sum over windows.
            now.*total = std::max(now.*total, window.count);
        }
    }
    return static_cast<double>(largest) / (window_width_ * window_height_);
}

}  // namespace flash
