/*
 * Models an index/data register pair: the stored index selects the register that data reads and
 * writes reach.
 */
#include "vktbase/vga_sequencer.h"

bool is_sequencer_port(uint16_t port)
{
    return port == SEQUENCER_INDEX_PORT || port == SEQUENCER_DATA_PORT;
}

uint8_t sequencer_read_port(const VgaSequencer& sequencer, uint16_t port)
{
    if (port == SEQUENCER_INDEX_PORT)
        return sequencer.index;
    // Any other port counts as data, so callers must filter with is_sequencer_port.
    if (sequencer.index < sequencer.registers.size())
        return sequencer.registers[sequencer.index];
    return 0xFF;
}

void sequencer_write_port(VgaSequencer& sequencer, uint16_t port, uint8_t value)
{
    // The index is stored unmasked: 0x12 selects nothing, not register 2.
    if (port == SEQUENCER_INDEX_PORT)
        sequencer.index = value;
    else if (sequencer.index < sequencer.registers.size())
        sequencer.registers[sequencer.index] = value;
}

void sequencer_set_mode_13(VgaSequencer& sequencer)
{
    sequencer.index = 0;
    // 0x0E includes bit 0x08, so chain_4 then holds.
    sequencer.registers = {0x03, 0x01, 0x0F, 0x00, 0x0E};
}

bool chain_4(const VgaSequencer& sequencer)
{
    return (sequencer.registers[SEQUENCER_MEMORY_MODE] & MEMORY_MODE_CHAIN_4) != 0;
}

uint8_t map_mask(const VgaSequencer& sequencer)
{
    // A written 0xF2 reads back whole but yields 0x02 here.
    return sequencer.registers[SEQUENCER_MAP_MASK] & 0x0F;
}
