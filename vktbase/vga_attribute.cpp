/*
 * Keeps the attribute registers behind a port that takes index and data bytes in turn.
 * expects_data tells which kind the next write to 0x3C0 is; port reads here leave it alone. Code
 * that doesn't know the current turn needs attribute_reset_flip_flop first, or its index byte may
 * be stored as data.
 */
#include "vktbase/vga_attribute.h"

bool is_attribute_port(uint16_t port)
{
    return port == ATTRIBUTE_PORT || port == ATTRIBUTE_READ_PORT;
}

uint8_t attribute_read_port(const VgaAttribute& attribute, uint16_t port)
{
    if (port == ATTRIBUTE_PORT)
        return attribute.index;
    // Index byte 0x33 selects register 0x13; 0x15 to 0x1F pass the mask but have no register.
    uint8_t index = attribute.index & ATTRIBUTE_INDEX_MASK;
    return index < attribute.registers.size() ? attribute.registers[index] : 0xFF;
}

void attribute_write_port(VgaAttribute& attribute, uint16_t port, uint8_t value)
{
    if (port != ATTRIBUTE_PORT)
        return;  // 0x3C1 is read-only
    if (!attribute.expects_data) {
        attribute.index = value & (ATTRIBUTE_INDEX_MASK | ATTRIBUTE_PALETTE_SOURCE);
    } else {
        uint8_t index = attribute.index & ATTRIBUTE_INDEX_MASK;
        if (index < attribute.registers.size())
            attribute.registers[index] = value;
    }
    // Flips even when the data byte was dropped, so the turns stay in step.
    attribute.expects_data = !attribute.expects_data;
}

void attribute_reset_flip_flop(VgaAttribute& attribute)
{
    attribute.expects_data = false;
}

void attribute_set_mode_13(VgaAttribute& attribute)
{
    attribute.expects_data = false;
    attribute.index = ATTRIBUTE_PALETTE_SOURCE;
    for (uint8_t i = 0; i < 16; ++i)
        attribute.registers[i] = i;
    attribute.registers[0x10] = 0x41;  // graphics, 256-colour pixel clocking
    attribute.registers[0x11] = 0x00;
    attribute.registers[0x12] = 0x0F;
    attribute.registers[0x13] = 0x00;
    attribute.registers[0x14] = 0x00;
}

int pixel_panning(const VgaAttribute& attribute)
{
    // Register value 6 gives 3 pixels, and 5 rounds down to 2.
    return (attribute.registers[ATTRIBUTE_PIXEL_PANNING] & 0x07) >> 1;
}

bool display_enabled(const VgaAttribute& attribute)
{
    return (attribute.index & ATTRIBUTE_PALETTE_SOURCE) != 0;
}
