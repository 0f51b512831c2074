// The FLI/FLC animation player: the whole animation is read at open, then each call decodes one frame
// straight into the pixels of the drawing target that was current at open, sending colour changes
// through set_palette_range. One animation at a time; the player itself does no timing.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t FLI_MAGIC = 0xAF11;
constexpr uint16_t FLC_MAGIC = 0xAF12;
constexpr uint16_t FLI_FRAME_TYPE = 0xF1FA;
constexpr uint16_t FLI_PREFIX_TYPE = 0xF100;

// Results of open_fli and next_fli_frame.
constexpr int FLI_OK = 0;             // opened, or a frame drawn
constexpr int FLI_CANNOT_OPEN = 1;    // no such file
constexpr int FLI_NOT_ANIMATION = 3;  // not an FLI/FLC file, or larger than the drawing target
constexpr int FLI_BAD_FRAME = 5;      // a chunk of unknown type or running past its frame; the frame stops
constexpr int FLI_RING_FRAME = 6;     // the ring frame drawn: one pass complete

// FLI chunk types.
constexpr uint16_t FLI_COLOUR_256 = 4;
constexpr uint16_t FLI_WORD_DELTA = 7;
constexpr uint16_t FLI_COLOUR_64 = 11;
constexpr uint16_t FLI_BYTE_DELTA = 12;
constexpr uint16_t FLI_BLACK = 13;
constexpr uint16_t FLI_BYTE_RUN = 15;
constexpr uint16_t FLI_COPY = 16;
constexpr uint16_t FLI_POSTAGE_STAMP = 18;

// Opens the animation file or member of that name.
int open_fli(const char* name);
// Opens the animation held in bytes (copied): FLI_OK or FLI_NOT_ANIMATION.
int open_fli_bytes(std::span<const uint8_t> bytes);
int next_fli_frame();
void close_fli();
// The wait between frames the open animation asks for in its speed field, in milliseconds (FLI counts
// in 1/70 s, FLC in milliseconds); 0 when none is open.
uint32_t fli_frame_delay_ms();
