/*
 * Holds the CRTC registers behind an index and data port pair, plus a latched display start for
 * the scan-out. Port writes change what display_start returns, while scanned_start moves only when
 * crtc_latch_start sees another refresh number or the mode is set.
 */
#include "vktbase/vga_crtc.h"

bool is_crtc_port(uint16_t port)
{
    return port == CRTC_INDEX_PORT || port == CRTC_DATA_PORT;
}

uint8_t crtc_read_port(const VgaCrtc& crtc, uint16_t port)
{
    if (port == CRTC_INDEX_PORT)
        return crtc.index;
    if (crtc.index < crtc.registers.size())
        return crtc.registers[crtc.index];
    return 0xFF;
}

void crtc_write_port(VgaCrtc& crtc, uint16_t port, uint8_t value)
{
    if (port == CRTC_INDEX_PORT) {
        crtc.index = value;
        return;
    }
    if (crtc.index >= crtc.registers.size())
        return;
    uint8_t& reg = crtc.registers[crtc.index];
    bool protected_now = (crtc.registers[CRTC_VERTICAL_RETRACE_END] & CRTC_WRITE_PROTECT) != 0;
    // While protected, register 0x07 takes only bit 4 of the value: 0x00 written over 0x1F leaves
    // 0x0F. Registers 0x00 to 0x06 drop the write.
    if (protected_now && crtc.index == CRTC_OVERFLOW)
        reg = static_cast<uint8_t>((reg & ~OVERFLOW_LINE_COMPARE_BIT) | (value & OVERFLOW_LINE_COMPARE_BIT));
    else if (!(protected_now && crtc.index < CRTC_OVERFLOW))
        reg = value;
}

void crtc_set_mode_13(VgaCrtc& crtc)
{
    crtc.index = 0;
    crtc.latched_start = 0;
    crtc.latched_refresh = -1;
    // Assigned directly, because the 0x8E in register 0x11 turns the write protect on.
    crtc.registers = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
}

uint16_t display_start(const VgaCrtc& crtc)
{
    // High 0x12 and low 0x34 give 0x1234.
    return static_cast<uint16_t>(crtc.registers[CRTC_START_HIGH] << 8 | crtc.registers[CRTC_START_LOW]);
}

void crtc_latch_start(VgaCrtc& crtc, int64_t refresh)
{
    if (refresh == crtc.latched_refresh)  // (a clock that went back, as a virtual one starting anew, latches too)
        return;
    crtc.latched_start = display_start(crtc);
    crtc.latched_refresh = refresh;
}

uint16_t scanned_start(const VgaCrtc& crtc)
{
    return crtc.latched_start;
}
