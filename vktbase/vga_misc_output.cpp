#include "vktbase/vga_misc_output.h"

bool is_misc_output_port(uint16_t port)
{
    return port == MISC_OUTPUT_WRITE_PORT || port == MISC_OUTPUT_READ_PORT;
}

// 0x3C2 reads input status 0 on the card; nothing the show reads, so it answers like an absent port.
uint8_t misc_output_read_port(const VgaMiscOutput& misc, uint16_t port)
{
    return port == MISC_OUTPUT_READ_PORT ? misc.value : 0xFF;
}

void misc_output_write_port(VgaMiscOutput& misc, uint16_t port, uint8_t value)
{
    if (port == MISC_OUTPUT_WRITE_PORT)
        misc.value = value;
}
