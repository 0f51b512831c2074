#include "runtime/random.h"

namespace {

// A 32-bit linear congruential generator; its upper bits are the most random, so the result is taken
// from bits 16..30.
uint32_t g_random_state = RANDOM_START_SEED;

}  // namespace

void seed_random(uint32_t seed)
{
    g_random_state = seed;
}

int random_integer()
{
    g_random_state = g_random_state * 1103515245u + 12345u;
    return static_cast<int>((g_random_state >> 16) & RANDOM_MAX);
}

uint32_t random_state()
{
    return g_random_state;
}
