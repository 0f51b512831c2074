// State of the emulated display that the exports and the scan-out thread share.
#pragma once

#include "vktbase/vga_dac.h"

#include <array>
#include <cstdint>
#include <mutex>

struct DisplayState {
    // The show thread writes the DAC through the port gates and the palette export; the scan-out thread
    // copies it once per refresh.
    std::mutex dac_lock;
    VgaDac dac;
    // The 64 KB window at 0xA0000 of the 320 x 200 x 256 mode; the show draws into it without a lock,
    // as into real video memory, and the scan-out shows whatever it holds at each refresh.
    alignas(64) std::array<uint8_t, 65536> video_memory{};
};

DisplayState& display_state();
