// The terminal screens of the planet-scan part: a picture of a computer terminal fills the screen and
// messages are typed into its display window with the terminal font. The windowed program shows each
// picture at once; the full-screen program fades the pictures in and out through the terminal palette.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

constexpr int TERMINAL_TEXT_COLOUR = 246;
// The terminal's display window, inclusive corners.
constexpr int TERMINAL_LEFT = 39, TERMINAL_TOP = 33, TERMINAL_RIGHT = 277, TERMINAL_BOTTOM = 150;
constexpr int TERMINAL_TEXT_X = 40, TERMINAL_TEXT_Y = 40, TERMINAL_LINE_HEIGHT = 20;
constexpr int TERMINAL_CURSOR_X = 40, TERMINAL_CURSOR_Y = 50;
constexpr int TERMINAL_CURSOR_TICKS = 150;
// The cursor blinks: drawn for 1 ms, then restored for the 1 ms pause between the wait's polls, so that
// a display that shows the screen at any moment catches it about half the time, with no core spinning.
constexpr uint32_t TERMINAL_CURSOR_HOLD_MS = 1;
constexpr int TERMINAL_INTRO_TICKS = 200;
constexpr int TERMINAL_FADE_TICKS = 64;
constexpr const char* TERMINAL_FONT = "digital.vfn";

constexpr std::array<const char*, 4> SCAN_RESULT_LINES = {"Scan complete", "Life forms detected",
                                                          "Recommended Action:", "Capture and Disect"};

void show_terminal_intro();  // "term2.gif" for 200 ticks
void show_scanning();        // "term1.gif", "Scanning planet for life forms", the window cleared
void show_scan_results();    // the findings, line by line with the music
void show_capture_order();   // "Prepare to capture specimen", then black
// The window cleared and the findings typed, each line followed by a wait until `song` reaches its cue.
void type_scan_results(const std::function<int()>& song);

// From the terminal palette, black and on show, up to the part palette in 64 ticks.
void fade_terminal_in();
// The palette on show down to black in 64 ticks (full-screen program).
void fade_terminal_out();
// The fade-out loop alone, on the terminal palette as it stands.
void fade_terminal_palette_out();
