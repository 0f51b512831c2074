// The emulated VGA: the register groups behind the port gates, and the picture the card would scan out
// of its memory. Plain data; the scan-out thread and the exports share one instance (display_state.h).
//
// Video memory is 64 KB. In the 320 x 200 x 256 mode (chain-4 on) the picture is its first 64,000 bytes
// as they stand. Unchained (chain-4 off) the card has four planes of 64 KB and a byte address stands for
// four neighbouring pixels, one per plane; the program writes through a plain pointer with all four planes
// selected in the map mask, so each byte here stands for the same value in all four planes. Rows are 80
// bytes from the display start, shifted by the pixel panning. Writes meant for single planes (a map mask
// other than 0x0F) cannot be told apart from writes to all four: this model shows them in all four.
#pragma once

#include "platform/show_constants.h"
#include "vktbase/vga_attribute.h"
#include "vktbase/vga_crtc.h"
#include "vktbase/vga_dac.h"
#include "vktbase/vga_input_status.h"
#include "vktbase/vga_misc_output.h"
#include "vktbase/vga_sequencer.h"

#include <cstdint>

constexpr int VIDEO_MEMORY_BYTES = 65536;
constexpr int UNCHAINED_ROW_BYTES = 80;

struct Vga {
    VgaDac dac;
    VgaSequencer sequencer;
    VgaMiscOutput misc_output;
    VgaCrtc crtc;
    VgaAttribute attribute;
    VgaInputStatus input_status;
};

// Every register as the 320 x 200 x 256 mode sets it; the DAC keeps its colours.
void vga_set_mode_13(Vga& vga);
// One 8-bit access to any port but input status 1 (which needs the clock, vktbase.cpp). Ports the card
// does not answer read 0xFF and ignore writes.
uint8_t vga_read_port(Vga& vga, uint16_t port);
void vga_write_port(Vga& vga, uint16_t port, uint8_t value);
// The 320 x 200 palette indices the display shows now; memory holds VIDEO_MEMORY_BYTES.
void vga_scan_out(const Vga& vga, const uint8_t* memory, uint8_t* indices);
