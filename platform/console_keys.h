// The full-screen program's keyboard: key presses typed on the console (standard input) and key presses
// into the full-screen window, read as one stream of characters.
#pragma once

// Keys that are no character: read_key gives these codes (the PC's scan codes above 0x100).
constexpr int KEY_HOME = 0x147;
constexpr int KEY_PAGE_UP = 0x149;
constexpr int KEY_PAGE_DOWN = 0x151;

// Puts a terminal on standard input into single-key mode without echo (restored when the process
// ends) and readies the event queue on which the full-screen window's keys arrive.
void open_console_keys();
// True when a key is waiting (the console's key peek). A request to close the full-screen window
// reads as the key 'Q'.
bool key_waiting();
// Takes the next key, waiting for one. Returns -1 at once when no key can ever come: standard input has
// ended and no full-screen window is open.
int read_key();
