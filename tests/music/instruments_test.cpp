// The forge's synthesised instruments: loops that join without a step, one-shots that start and end in
// silence, for every sound set the four modules use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/forge/music/band.h"

namespace {

using forge::add_band;
using forge::band_pan;
using forge::Instrument;
using forge::Song;
using forge::Sound;
using forge::Wave;

// The largest step between neighbouring frames inside [from, to).
float largest_step(const std::vector<float>& pcm, int from, int to)
{
    float step = 0;
    for (int i = from + 1; i < to; ++i)
        step = std::max(step, std::fabs(pcm[static_cast<size_t>(i)] - pcm[static_cast<size_t>(i - 1)]));
    return step;
}

std::vector<Sound> sound_sets()
{
    Sound plain;
    Sound square;
    square.pad_wave = Wave::square, square.lead_wave = Wave::triangle, square.bass_wave = Wave::square;
    Sound soft;
    soft.pad_wave = Wave::triangle, soft.lead_wave = Wave::organ, soft.pluck_wave = Wave::triangle;
    return {plain, square, soft};
}

}  // namespace

TEST(Instruments, LoopsJoinWithoutAStepAndOneShotsEndInSilence)
{
    for (const Sound& sound : sound_sets()) {
        Song song("instruments", 1, band_pan());
        add_band(song, sound);
        for (const Instrument& inst : song.instruments) {
            SCOPED_TRACE(inst.name);
            ASSERT_FALSE(inst.pcm.empty());
            float peak = 0;
            for (float v : inst.pcm)
                peak = std::max(peak, std::fabs(v));
            EXPECT_LE(peak, 0.96f);
            EXPECT_GT(peak, 0.5f);
            if (inst.loop_start >= 0) {
                ASSERT_LT(inst.loop_start, inst.loop_end);
                ASSERT_LE(inst.loop_end, static_cast<int>(inst.pcm.size()));
                // The jump from the loop's last frame back to its first is no bigger than the waveform's
                // own steps: no click at the seam.
                float seam = std::fabs(inst.pcm[static_cast<size_t>(inst.loop_start)] - inst.pcm[static_cast<size_t>(inst.loop_end - 1)]);
                EXPECT_LE(seam, 1.05f * largest_step(inst.pcm, inst.loop_start, inst.loop_end) + 1e-4f);
                // The tuning error left for the writers to correct stays small.
                EXPECT_NEAR(inst.detune, 1.0, 0.02);
            } else {
                EXPECT_EQ(inst.pcm.front(), 0.0f);
                EXPECT_EQ(inst.pcm.back(), 0.0f);
            }
        }
    }
}
