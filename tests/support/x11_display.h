// A private X server for the tests that open windows (Xvfb on a display number it picks itself), and
// the few things a test does with windows: find one by title, look at it, and ask it to close as a
// window manager would.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;

struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct WindowPlace {
    int x, y, width, height;  // relative to the root window
};

class XvfbDisplay {
public:
    // Starts Xvfb with one screen of the given size and connects to it; throws when it does not come up.
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    // The first window whose title is `title`, waiting up to `limit` for it to be mapped.
    std::optional<unsigned long> find_window(const std::string& title, std::chrono::milliseconds limit);
    bool window_exists(unsigned long window);
    WindowPlace place(unsigned long window);
    WindowShot shoot(unsigned long window);
    // The 32-bit cardinals of a window property (e.g. "_NET_WM_ICON"); empty when it is not set.
    std::vector<unsigned long> cardinals(unsigned long window, const char* property);
    // Sends WM_DELETE_WINDOW, what a window manager's close button does.
    void ask_to_close(unsigned long window);
    // Runs xdotool with the given arguments on this display; true on success.
    bool xdotool(const std::string& arguments);

private:
    pid_t server_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};
