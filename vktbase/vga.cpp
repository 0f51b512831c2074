/*
 * Routes port accesses to the register group that claims the port, and turns video memory into a
 * picture of palette indices. Reads and writes test the groups in the same order and stop at the
 * first match. The unchained scan-out starts from the latched display start, not the CRTC
 * registers, so crtc_latch_start has to run before it.
 */
#include "vktbase/vga.h"

#include <cstring>

void vga_set_mode_13(Vga& vga)
{
    sequencer_set_mode_13(vga.sequencer);
    vga.misc_output = VgaMiscOutput{};
    crtc_set_mode_13(vga.crtc);
    attribute_set_mode_13(vga.attribute);
    vga.input_status = VgaInputStatus{};
}

uint8_t vga_read_port(Vga& vga, uint16_t port)
{
    if (is_dac_port(port))
        return dac_read_port(vga.dac, port);
    if (is_sequencer_port(port))
        return sequencer_read_port(vga.sequencer, port);
    if (is_misc_output_port(port))
        return misc_output_read_port(vga.misc_output, port);
    if (is_crtc_port(port))
        return crtc_read_port(vga.crtc, port);
    if (is_attribute_port(port))
        return attribute_read_port(vga.attribute, port);
    return 0xFF;
}

void vga_write_port(Vga& vga, uint16_t port, uint8_t value)
{
    if (is_dac_port(port))
        dac_write_port(vga.dac, port, value);
    else if (is_sequencer_port(port))
        sequencer_write_port(vga.sequencer, port, value);
    else if (is_misc_output_port(port))
        misc_output_write_port(vga.misc_output, port, value);
    else if (is_crtc_port(port))
        crtc_write_port(vga.crtc, port, value);
    else if (is_attribute_port(port))
        attribute_write_port(vga.attribute, port, value);
}

void vga_scan_out(const Vga& vga, const uint8_t* memory, uint8_t* indices)
{
    if (chain_4(vga.sequencer)) {
        // Display start and panning play no part in this mode.
        std::memcpy(indices, memory, SCREEN_WIDTH * SCREEN_HEIGHT);
        return;
    }
    const int pan = pixel_panning(vga.attribute);
    uint16_t row_start = scanned_start(vga.crtc);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* out = indices + y * SCREEN_WIDTH;
        // With pan 2, pixels 0 and 1 come from the row's first byte and pixels 2 to 5 from the
        // next; pixel 319 reads byte (319 + 2) >> 2 = 80, the first of the following row.
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            out[x] = memory[static_cast<uint16_t>(row_start + ((x + pan) >> 2))];  // plane addresses wrap at 64 KB
        row_start = static_cast<uint16_t>(row_start + UNCHAINED_ROW_BYTES);
    }
}
