/*
 * Models the palette DAC's three ports and a bulk load of its registers. Reading and writing keep
 * separate indices and component counters, so neither sequence disturbs the other. Setting an
 * index restarts its sequence at red, and every third data byte moves it to the next entry.
 */
#include "vktbase/vga_dac.h"

bool is_dac_port(uint16_t port)
{
    return port == DAC_READ_INDEX_PORT || port == DAC_WRITE_INDEX_PORT || port == DAC_DATA_PORT;
}

uint8_t dac_read_port(VgaDac& dac, uint16_t port)
{
    switch (port) {
    case DAC_READ_INDEX_PORT:
        return dac.state;
    case DAC_WRITE_INDEX_PORT:
        return dac.write_index;
    case DAC_DATA_PORT: {
        uint8_t value = dac.registers[dac.read_index * 3 + dac.read_component];
        if (++dac.read_component == 3) {
            dac.read_component = 0;
            ++dac.read_index;  // wraps from 255 to 0 like the hardware's 8-bit latch
        }
        return value;
    }
    default:
        return 0;
    }
}

void dac_write_port(VgaDac& dac, uint16_t port, uint8_t value)
{
    switch (port) {
    case DAC_READ_INDEX_PORT:
        dac.read_index = value;
        dac.read_component = 0;
        dac.state = 3;
        break;
    case DAC_WRITE_INDEX_PORT:
        dac.write_index = value;
        // Abandons a partly written entry: its latched bytes are overwritten before they can reach
        // the registers.
        dac.write_component = 0;
        dac.state = 0;
        break;
    case DAC_DATA_PORT:
        dac.write_latch[dac.write_component] = value & 0x3F;
        if (++dac.write_component == 3) {
            dac.write_component = 0;
            for (int c = 0; c < 3; ++c)
                dac.registers[dac.write_index * 3 + c] = dac.write_latch[c];
            // Wraps from 255 to 0, which keeps the register offset within 767.
            ++dac.write_index;
        }
        break;
    default:
        break;
    }
}

void dac_load_registers(VgaDac& dac, int first, int last, const uint8_t* palette)
{
    if (last < first || first < 0 || last > 255)
        return;
    // The palette is indexed from entry 0, not from first: entries 1 to 2 copy bytes 3 to 8.
    for (int i = first * 3; i < (last + 1) * 3; ++i)
        dac.registers[i] = palette[i] & 0x3F;
}
