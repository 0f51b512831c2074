// The show's pseudo-random integers (0..32767): one generator of its own, seeded at program start with a
// fixed seed, so that two runs under the virtual clock draw the same numbers in the same order.
#pragma once

#include <cstdint>

constexpr int RANDOM_MAX = 32767;
constexpr uint32_t RANDOM_START_SEED = 1;

// Restarts the sequence (the program starts as if seed_random(RANDOM_START_SEED) had been called).
void seed_random(uint32_t seed);
// The next integer of the sequence, 0..RANDOM_MAX.
int random_integer();
// Where the sequence stands: seed_random(random_state()) goes on from here.
uint32_t random_state();
