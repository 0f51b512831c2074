// The flash analyser: follows a picture frame by frame and counts, for each second, the flashes a viewer
// would see, by the general-flash and red-flash rules for photosensitive viewers.
//
// - Each pixel's relative luminance (sRGB linearised, 0.2126 R + 0.7152 G + 0.0722 B) is followed on its
//   own. A luminance transition of the pixel is a change of at least 0.1 from the last extreme it reached,
//   against the direction it was last going, where the darker of the two is below 0.8. A pixel that keeps
//   getting brighter (a slow fade) makes one transition, however far it goes.
// - A red transition is the same with the pixel's red excess max(0, R - G - B) x 320 (linear components):
//   a change of more than 20 where one of the two states is saturated red (R / (R + G + B) at least 0.8).
// - The screen is watched through windows of a third of its width by a third of its height (107 x 67 of
//   320 x 200: a 10-degree field of a picture shown full screen), laid every few pixels. A window makes a
//   transition in a frame when, of its pixels that made one within the last few frames, those that went
//   one way outnumber those that went the other by at least a quarter of the window: the window as a
//   whole got brighter or darker. (A picture sliding across a window, or a pattern inverting, changes as
//   many pixels each way and is no flash.) A flash is a pair of opposing transitions of one window.
// - Per second of frames: the transitions of the window that made the most, and the largest share of any
//   window that changed one way (less the share that changed the other way). More than three flashes (seven transitions or more) in
//   a second fails the rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace flash {

constexpr int FLASHES_ALLOWED = 3;  // a second with more flashes than these fails

// One second of frames as the analyser saw it.
struct FlashSecond {
    int second = 0;           // counted from frame 0 of the show
    int transitions = 0;      // luminance transitions of the window that made the most
    int red_transitions = 0;  // red transitions of the window that made the most
    double largest_area = 0;  // the largest share (0..1) of one window that changed one way more than the other

    int flashes() const { return transitions / 2; }
    int red_flashes() const { return red_transitions / 2; }
    bool fails() const { return flashes() > FLASHES_ALLOWED || red_flashes() > FLASHES_ALLOWED; }
};

// The figures of one colour the analyser follows, in fixed point.
struct FlashColour {
    uint16_t luminance;  // relative luminance x 10000
    uint16_t red;        // red excess x 100: max(0, R - G - B) x 32000
    bool saturated_red;  // R / (R + G + B) at least 0.8
};

FlashColour flash_colour(uint8_t red, uint8_t green, uint8_t blue);

class FlashAnalyser {
public:
    // Frames of width x height pixels, frames_per_second of them a second; the first frame given is frame
    // first_frame of the show (so seconds are counted as the show counts them).
    FlashAnalyser(int width, int height, int frames_per_second, int64_t first_frame = 0);

    // The next frame: width x height palette indices, row by row, and 256 colours of (red, green, blue)
    // with 8-bit components.
    void add_frame(std::span<const uint8_t> pixels, std::span<const uint8_t, 768> colours);
    // The next frame as width x height colours 0xAARRGGBB (a picture that is no longer one palette's, as
    // the gentle presentation makes it).
    void add_frame(std::span<const uint32_t> colours);

    // Every second from the first frame's to the latest frame's, the last one perhaps not yet whole.
    const std::vector<FlashSecond>& seconds() const { return seconds_; }

    int window_width() const { return window_width_; }
    int window_height() const { return window_height_; }

private:
    // One pixel's history of one quantity: while direction is 0 (no transition yet) low and high are the
    // least and greatest values seen; afterwards low is the extreme reached since the last transition.
    struct Tracks {
        std::vector<uint16_t> value;  // in the latest frame
        std::vector<uint16_t> low, high;
        std::vector<int8_t> direction;
        std::vector<uint8_t> saturated;  // red only: bit 0 low's state, bit 1 high's state
        std::vector<int32_t> event_frame;  // the frame of the last transition
        std::vector<int8_t> event_direction;
        std::vector<int> events_per_frame;  // ring of the last few frames' transition counts
    };
    struct WindowState {
        int8_t direction = 0;  // of its last transition
        int count = 0;         // transitions in the current second
    };

    void start(std::span<const uint8_t> pixels);
    void start_pixel(size_t i, const FlashColour& c);
    void follow_pixel(size_t i, const FlashColour& c);
    // Counts a new frame in; false for the first, which only starts the pixels' histories.
    bool begin_frame();
    void judge_frame();
    // Counts the windows' transitions of one kind in this frame; the largest share of a window changed.
    double judge_windows(Tracks& tracks, std::vector<WindowState>& windows, int FlashSecond::*total);

    int width_, height_, frames_per_second_;
    int window_width_, window_height_;
    int area_needed_;  // pixels: a quarter of a window
    std::vector<int> window_x_, window_y_;
    int64_t first_frame_;
    int64_t frame_ = -1;  // frames taken so far, minus one
    FlashColour table_[256]{};
    std::vector<uint8_t> previous_pixels_;
    uint8_t previous_colours_[768]{};
    bool previous_was_argb_ = false;  // the frame before was given as colours, not through a palette
    std::vector<uint32_t> previous_argb_;
    // The figures of colours met lately, by a hash of 0xAARRGGBB (an empty entry holds 0, whose figures
    // are black's, as its own are): a picture of colours has far more of them than a palette.
    static constexpr int COLOUR_CACHE_BITS = 12;
    struct ColourCacheEntry {
        uint32_t argb = 0;
        FlashColour colour{};
    };
    std::vector<ColourCacheEntry> colour_cache_ = std::vector<ColourCacheEntry>(size_t{1} << COLOUR_CACHE_BITS);
    Tracks luminance_, red_;
    std::vector<WindowState> luminance_windows_, red_windows_;
    // Summed-area table, (width + 1) x (height + 1), of the pixels that made a transition lately: +1 each
    // one that went up, -1 each one that went down.
    std::vector<int32_t> net_sums_;
    std::vector<FlashSecond> seconds_;
};

}  // namespace flash
