// The full-screen library through its exports: the palette DAC behind the port gates, the palette export,
// mode set and exit.
#include "tests/support/child_process.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

// Writing the entry to 0x3C7 puts the DAC in read mode; three reads of 0x3C9 then give red, green
// and blue in that order. The DAC stays in read mode afterwards, so a later write has to set its
// index through 0x3C8 again.
std::array<uint8_t, 3> read_dac_entry(uint8_t index)
{
    OUTP8(0x3C7, index);
    std::array<uint8_t, 3> rgb;
    for (auto& c : rgb)
        c = static_cast<uint8_t>(INP8(0x3C9));
    return rgb;
}

void write_dac_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
{
    OUTP8(0x3C8, index);
    OUTP8(0x3C9, r);
    OUTP8(0x3C9, g);
    OUTP8(0x3C9, b);
}

TEST(PaletteDacPorts, WritesAndReadsEntriesWithAutoIncrementAndSixBitComponents)
{
    // Nine components fill entry 254 with 1, 2, 3, entry 255 with 4, 5, 6 and entry 0 with 7, 8,
    // 9. One index write serves all three, as the index moves on after every third component.
    OUTP8(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9})  // three entries: 254, 255, then the index wraps to 0
        OUTP8(0x3C9, v);
    // 0xFF loses its top two bits and reads back as 0x3F, 0x40 has none of the low six bits set
    // and gives 0, and 0x3F stays as it is.
    write_dac_entry(40, 0xFF, 0x40, 0x3F);  // the registers keep the low 6 bits

    EXPECT_EQ(read_dac_entry(254), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(read_dac_entry(0), (std::array<uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(read_dac_entry(40), (std::array<uint8_t, 3>{0x3F, 0x00, 0x3F}));

    OUTP8(0x3C7, 254);  // a read of six components runs on into the next entry
    std::array<uint16_t, 6> run;
    for (auto& c : run)
        c = INP8(0x3C9);
    EXPECT_EQ(run, (std::array<uint16_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(PaletteDacPorts, StatePortTellsReadModeFromWriteModeAndWriteIndexReadsBack)
{
    OUTP8(0x3C8, 17);
    // Reading 0x3C7 gives the DAC's state, not an index: 0 while it is set for writing. The write
    // index reads back from 0x3C8.
    EXPECT_EQ(INP8(0x3C7), 0);
    EXPECT_EQ(INP8(0x3C8), 17);
    OUTP8(0x3C7, 3);
    EXPECT_EQ(INP8(0x3C7), 3);
}

TEST(PaletteDacPorts, SixteenBitWritePutsTheHighByteOnTheNextPort)
{
    // The word is 0x2A5A: its low byte 0x5A, which is 90, goes to 0x3C8 and its high byte to
    // 0x3C9, so just two components are left to send.
    OUTP16(0x3C8, 0x2A00 | 90);  // write index 90, then 0x2A as the first component
    OUTP8(0x3C9, 11);
    OUTP8(0x3C9, 12);
    EXPECT_EQ(read_dac_entry(90), (std::array<uint8_t, 3>{0x2A, 11, 12}));
}

TEST(SetPalette, LoadsExactlyTheRegistersOfTheRange)
{
    struct Case {
        int start, end;
        int first_changed, last_changed;
    };
    // The last case is an empty range, its end before its start: with last_changed at -1, every
    // entry is expected to stay 0.
    const Case cases[] = {{9, 9, 9, 9}, {0, 255, 0, 255}, {20, 19, 0, -1}};
    for (const Case& c : cases) {
        // The DAC keeps its contents from case to case, so all of it is cleared first; an entry
        // loaded outside the range would then show.
        Palette zero{};
        VKTSYSTEMFSSetPalette(0, 255, zero.data());
        Palette palette;
        // The values run from 1 to 63 and start again, so a loaded entry is never mistaken for a
        // cleared one and the six-bit registers cut nothing off.
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(1 + i % 63);
        VKTSYSTEMFSSetPalette(c.start, c.end, palette.data());
        for (int i = 0; i < 256; ++i) {
            bool changed = i >= c.first_changed && i <= c.last_changed;
            std::array<uint8_t, 3> expected{};
            if (changed)
                expected = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
            ASSERT_EQ(read_dac_entry(static_cast<uint8_t>(i)), expected)
                << "range " << c.start << ".." << c.end << ", entry " << i;
        }
    }
}

TEST(VideoMode, SetGivesClearedVideoMemoryAndExitGoesBack)
{
    EXPECT_NE(VKTSYSTEMFSExitVGA(), 0) << "no mode was saved yet: the mode set is refused";
    EXPECT_EQ(VKTSYSTEMFSSetVGA(200, 200), nullptr) << "below 320 wide: null, nothing set";

    uint8_t* video = VKTSYSTEMFSSetVGA(320, 200);
    ASSERT_NE(video, nullptr);
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(video[i], 0) << "byte " << i;
    // Byte 1234 gets 1234 - 4 * 256 = 210, so the 0 expected there after the second mode set can
    // come only from clearing.
    for (int i = 0; i < 64000; ++i)
        video[i] = static_cast<uint8_t>(i);  // all of it is writable
    EXPECT_EQ(VKTSYSTEMFSExitVGA(), 0);

    uint8_t* again = VKTSYSTEMFSSetVGA(320, 200);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[1234], 0) << "a new mode set clears video memory again";
    EXPECT_EQ(VKTSYSTEMFSExitVGA(), 0);
}

TEST(VideoModeDeathTest, NoDisplayEndsTheProcessWithTheModeMessage)
{
    // The block runs in a child process, so neither the changed environment nor the exit reaches
    // the other tests.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            VKTSYSTEMFSSetVGA(320, 200);
        },
        testing::ExitedWithCode(1), "Tavrik:Unable to enter 320x200 at 8pp graphics mode\n");
}

TEST(FullScreenPalette, WhatTheToolkitSendsItReadsBackThroughThePorts)
{
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(forged_data_dir());  // "SYSTEM.VFN" for init_graphics
    init_graphics(nullptr, 320, 200, VIDEO_FULLSCREEN);
    std::filesystem::current_path(here);
    ASSERT_EQ(video_type(), VIDEO_FULLSCREEN);

    Palette sent;
    // Six-bit values in steps of 5, so neighbouring components differ and a shifted range would
    // show: entry 100 starts at i = 300 and holds 28, 33, 38.
    for (int i = 0; i < 768; ++i)
        sent[i] = static_cast<uint8_t>((i * 5) % 64);
    set_palette_range(0, 255, sent);
    // Starts zeroed because the check also covers the entries outside 100 to 120, which the read
    // must leave alone.
    Palette read{};
    read_palette_range(100, 120, read);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(read[i * 3 + c], i >= 100 && i <= 120 ? sent[i * 3 + c] : 0) << "entry " << i;
    restore_text_mode();
}

}  // namespace
