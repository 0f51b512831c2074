// The clock seam: every sleep and every reading of time by the show goes through here, so that a
// virtual clock can replace the real one for deterministic runs.
#pragma once

#include <cstdint>

// Milliseconds on the monotonic clock (or virtual time).
uint64_t clock_now_ms();
// Blocks the calling thread for ms milliseconds (or advances virtual time).
void clock_sleep_ms(uint32_t ms);
