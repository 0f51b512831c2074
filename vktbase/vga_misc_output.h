// The VGA miscellaneous output register: written at 0x3C2, read back at 0x3CC (clock select, sync
// polarities, the colour address range).
#pragma once

#include <cstdint>

constexpr uint16_t MISC_OUTPUT_WRITE_PORT = 0x3C2;
constexpr uint16_t MISC_OUTPUT_READ_PORT = 0x3CC;

struct VgaMiscOutput {
    uint8_t value = 0x63;  // what the 320 x 200 x 256 mode sets
};

bool is_misc_output_port(uint16_t port);
uint8_t misc_output_read_port(const VgaMiscOutput& misc, uint16_t port);
void misc_output_write_port(VgaMiscOutput& misc, uint16_t port, uint8_t value);
