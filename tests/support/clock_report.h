// The clock lines fskestle prints after every key when KESTLE_CLOCK_REPORT is set
// ("clock: ticks N, song position P"), read back by the tests that pause it.
#pragma once

#include <string>
#include <vector>

struct ClockReading {
    long long ticks = 0;
    int song_position = 0;
};

// Every clock line in `output`, in order.
std::vector<ClockReading> clock_readings(const std::string& output);
