// The note shown while a seek fast-forwards: the last picture stays, with a dark band across its
// bottom that holds one line of text and a bar of how far the fast-forward has come. Drawn onto the
// 320 x 200 true-colour picture by the windowed presentation and by the full-screen library's scan-out.
#pragma once

#include "platform/indexed_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int SEEK_NOTE_WIDTH = SCREEN_WIDTH;
constexpr int SEEK_NOTE_HEIGHT = 12;  // the text's mask: the system font's line
constexpr int SEEK_NOTE_BAND = 18;    // rows at the bottom of the picture

struct SeekNote {
    std::vector<uint8_t> mask;  // SEEK_NOTE_WIDTH x SEEK_NOTE_HEIGHT, 1 where the text is
    int permille = 0;           // how far, 0-1000
};

// Draws the note onto `image` (SCREEN_WIDTH x SCREEN_HEIGHT, 0xAARRGGBB).
inline void draw_seek_note(uint32_t* image, const SeekNote& note)
{
    constexpr uint32_t WHITE = 0xFFFFFFFFu;
    constexpr uint32_t BAR = 0xFFC0C0C0u;
    const int top = SCREEN_HEIGHT - SEEK_NOTE_BAND;
    for (int y = top; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            uint32_t& p = image[y * SCREEN_WIDTH + x];
            p = 0xFF000000u | (p >> 2 & 0x003F3F3Fu);  // a quarter of the brightness
        }
    if (note.mask.size() == static_cast<size_t>(SEEK_NOTE_WIDTH) * SEEK_NOTE_HEIGHT)
        for (int y = 0; y < SEEK_NOTE_HEIGHT; ++y)
            for (int x = 0; x + 4 < SCREEN_WIDTH; ++x)
                if (note.mask[static_cast<size_t>(y) * SEEK_NOTE_WIDTH + x] != 0)
                    image[(top + 2 + y) * SCREEN_WIDTH + x + 4] = WHITE;
    const int bar = SCREEN_WIDTH * std::clamp(note.permille, 0, 1000) / 1000;
    for (int y = SCREEN_HEIGHT - 2; y < SCREEN_HEIGHT; ++y)
        std::fill_n(image + y * SCREEN_WIDTH, bar, BAR);
}
