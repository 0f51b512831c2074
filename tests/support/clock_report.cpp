/*
 * Scans the output line by line and keeps a reading only where sscanf fills both numbers, so lines
 * of other kinds are skipped.
 */
#include "tests/support/clock_report.h"

#include <cstdio>
#include <sstream>

std::vector<ClockReading> clock_readings(const std::string& output)
{
    std::vector<ClockReading> readings;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        ClockReading r;
        if (std::sscanf(line.c_str(), "clock: ticks %lld, song position %d", &r.ticks, &r.song_position) == 2)
            readings.push_back(r);
    }
    return readings;
}
