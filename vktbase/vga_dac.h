// The VGA palette DAC as plain data: 256 colour registers of 6-bit (red, green, blue) and the index
// latches behind ports 0x3C7 (read index / DAC state), 0x3C8 (write index) and 0x3C9 (data).
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;

struct VgaDac {
    std::array<uint8_t, 768> registers{};  // (red, green, blue) per entry, 6 bits each
    uint8_t read_index = 0;
    uint8_t read_component = 0;  // 0 red, 1 green, 2 blue of the entry at read_index
    uint8_t write_index = 0;
    uint8_t write_component = 0;
    std::array<uint8_t, 3> write_latch{};  // an entry changes once all three components are written
    uint8_t state = 0;  // what 0x3C7 reads: 0 after a write index was set, 3 after a read index
};

// True for the three ports the DAC answers.
bool is_dac_port(uint16_t port);
// One 8-bit access to a DAC port; data values keep their low 6 bits, as the registers do.
uint8_t dac_read_port(VgaDac& dac, uint16_t port);
void dac_write_port(VgaDac& dac, uint16_t port, uint8_t value);
// Loads registers first..last from the same entries of a 768-byte palette (what a colour-register block
// of the video subsystem does); first > last, or a range outside 0..255, loads nothing.
void dac_load_registers(VgaDac& dac, int first, int last, const uint8_t* palette);
