// The VGA attribute controller: one port, 0x3C0, takes an index and then a data byte in turn (a flip-flop
// that a read of input status 1 at 0x3DA sets back to "index"); 0x3C1 reads the data of the current index.
// Bit 5 of the index byte (palette address source) must be set for the display to show a picture;
// register 0x13 is the horizontal pixel panning.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;
constexpr uint16_t ATTRIBUTE_READ_PORT = 0x3C1;

constexpr uint8_t ATTRIBUTE_PIXEL_PANNING = 0x13;
constexpr uint8_t ATTRIBUTE_INDEX_MASK = 0x1F;
constexpr uint8_t ATTRIBUTE_PALETTE_SOURCE = 0x20;

struct VgaAttribute {
    bool expects_data = false;  // the flip-flop: false, the next write to 0x3C0 is an index
    uint8_t index = ATTRIBUTE_PALETTE_SOURCE;  // the index byte as written, with the palette source bit
    std::array<uint8_t, 21> registers{};  // indices 0x00-0x14
};

bool is_attribute_port(uint16_t port);
uint8_t attribute_read_port(const VgaAttribute& attribute, uint16_t port);
void attribute_write_port(VgaAttribute& attribute, uint16_t port, uint8_t value);
// What reading input status 1 does to the controller.
void attribute_reset_flip_flop(VgaAttribute& attribute);
// The registers as the 320 x 200 x 256 mode sets them: identity palette, 256-colour mode, no panning.
void attribute_set_mode_13(VgaAttribute& attribute);
// Pixels the picture moves left by: in 256-colour modes the register counts half pixels (0, 2, 4, 6).
int pixel_panning(const VgaAttribute& attribute);
bool display_enabled(const VgaAttribute& attribute);
