// The emulated VGA behind the port gates, against the card's documented behaviour: attribute controller
// flip-flop, CRTC write protect, sequencer and miscellaneous output, the picture the scan-out shows in the
// chained and the unchained mode, display start and panning, and the vertical retrace of a 70 Hz display.
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t ATTRIBUTE = 0x3C0, ATTRIBUTE_READ = 0x3C1, STATUS = 0x3DA;
constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5, CRTC_INDEX = 0x3D4, CRTC_DATA = 0x3D5;

// A clock the test moves by hand; the library's retrace waits sleep on it, waking g_oversleep_ms late,
// as a thread on a busy machine does.
uint64_t g_now_ms = 0;
int g_sleeps = 0;
uint32_t g_oversleep_ms = 0;
uint32_t g_held_once_ms = 0;  // the next sleep ends this much later still: the reader was held
uint64_t manual_now() { return g_now_ms; }
void manual_sleep(uint32_t ms)
{
    g_now_ms += ms + g_oversleep_ms + std::exchange(g_held_once_ms, 0u);
    ++g_sleeps;
}

// The wait of a frame, as the programs write it: while in the retrace, then until the next one.
void wait_for_retrace()
{
    while (INP8(STATUS) & 0x08) {
    }
    while (!(INP8(STATUS) & 0x08)) {
    }
}

uint8_t crtc(uint8_t index)
{
    OUTP8(CRTC_INDEX, index);
    return static_cast<uint8_t>(INP8(CRTC_DATA));
}

uint8_t attribute(uint8_t index)
{
    INP8(STATUS);  // the flip-flop to "index"
    OUTP8(ATTRIBUTE, 0x20 | index);
    uint8_t value = static_cast<uint8_t>(INP8(ATTRIBUTE_READ));
    INP8(STATUS);  // and back to "index"
    return value;
}

std::vector<uint8_t> scan_out()
{
    std::vector<uint8_t> picture(320 * 200);
    VKTBASEScanOut(picture.data(), nullptr);
    return picture;
}

class VgaPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        VKTBASESetRetraceClock(manual_now, manual_sleep);
        video_ = VKTSYSTEMFSSetVGA(320, 200);
        ASSERT_NE(video_, nullptr);
    }
    void TearDown() override
    {
        VKTSYSTEMFSExitVGA();
        VKTBASESetRetraceClock(nullptr, nullptr);
        g_oversleep_ms = 0;
    }

    // The register settings of the unchained two-page mode, as a program makes them.
    static void set_unchained()
    {
        OUTP16(SEQ_INDEX, 0x0604);  // memory mode: chain-4 off
        OUTP16(SEQ_INDEX, 0x0F02);  // map mask: all planes
        OUTP8(0x3C2, 0xE3);
        OUTP8(CRTC_INDEX, 0x11);
        OUTP8(CRTC_DATA, INP8(CRTC_DATA) & 0x7F);
        OUTP16(CRTC_INDEX, 0x0014);
        OUTP16(CRTC_INDEX, 0xE317);
    }
    static void set_start(uint16_t start, uint8_t panning)
    {
        INP8(STATUS);
        OUTP8(ATTRIBUTE, 0x33);
        OUTP8(ATTRIBUTE, panning);
        OUTP16(CRTC_INDEX, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D));
        OUTP16(CRTC_INDEX, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
        wait_for_retrace();  // the card takes the start at the retrace
    }

    uint8_t* video_ = nullptr;
};

TEST_F(VgaPorts, AttributeControllerTakesIndexThenDataUntilInputStatusIsRead)
{
    INP8(STATUS);
    OUTP8(ATTRIBUTE, 0x33);  // index 0x13 with the palette source bit
    OUTP8(ATTRIBUTE, 0x04);  // its data
    OUTP8(ATTRIBUTE, 0x32);  // the flip-flop is back at "index": 0x12
    EXPECT_EQ(INP8(ATTRIBUTE), 0x32) << "0x3C0 reads the index byte";
    EXPECT_EQ(INP8(ATTRIBUTE_READ), 0x0F) << "the colour plane enable of the 320 x 200 mode";
    OUTP8(ATTRIBUTE, 0x07);  // data for 0x12
    EXPECT_EQ(attribute(0x13), 0x04);
    EXPECT_EQ(attribute(0x12), 0x07);

    OUTP8(ATTRIBUTE, 0x33);  // an index write half way ...
    INP8(STATUS);            // ... then a status read: the next write is an index again
    OUTP8(ATTRIBUTE, 0x31);
    OUTP8(ATTRIBUTE, 0x09);
    EXPECT_EQ(attribute(0x11), 0x09);
    EXPECT_EQ(attribute(0x13), 0x04) << "untouched";

    std::array<uint8_t, 768> palette;
    palette.fill(21);
    VKTSYSTEMFSSetPalette(0, 255, palette.data());
    OUTP8(ATTRIBUTE, 0x13);  // an index without the palette source bit blanks the display
    std::array<uint8_t, 768> shown;
    VKTBASEScanOut(nullptr, shown.data());
    EXPECT_EQ(shown, (std::array<uint8_t, 768>{})) << "blanked: black";
    OUTP8(ATTRIBUTE, 0);
    OUTP8(ATTRIBUTE, 0x33);
    VKTBASEScanOut(nullptr, shown.data());
    EXPECT_EQ(shown, palette) << "the palette source bit set again: the DAC's colours";
}

TEST_F(VgaPorts, CrtcWriteProtectGuardsTheTimingRegistersOnly)
{
    struct Case {
        bool protect;
        uint8_t index;
        uint8_t write;
        uint8_t expected;  // given the register held 0x1F (0x07) or its mode value before
    };
    // In the 320 x 200 mode register 0x00 holds 0x5F, 0x07 holds 0x1F, 0x0C holds 0x00.
    const Case cases[] = {
        {true, 0x00, 0x12, 0x5F},   // protected: the write is dropped
        {true, 0x07, 0xE0, 0x0F},   // protected: only the line compare bit (4) goes through
        {true, 0x0C, 0x3E, 0x3E},   // start address: never protected
        {false, 0x00, 0x12, 0x12},  // write protect cleared: timing registers take writes
        {false, 0x07, 0xE0, 0xE0},
    };
    for (const Case& c : cases) {
        VKTSYSTEMFSSetVGA(320, 200);  // every register back to the mode's values
        OUTP8(CRTC_INDEX, 0x11);
        OUTP8(CRTC_DATA, c.protect ? 0x8E : 0x0E);
        OUTP8(CRTC_INDEX, c.index);
        OUTP8(CRTC_DATA, c.write);
        EXPECT_EQ(crtc(c.index), c.expected) << "protect " << c.protect << ", register " << int(c.index);
    }
}

TEST_F(VgaPorts, RegisterGroupsReadBackAndUnknownPortsReadFF)
{
    OUTP16(SEQ_INDEX, 0x0604);
    OUTP8(0x3C2, 0xE3);
    struct Case {
        uint16_t port;
        uint16_t expected;
    };
    const Case reads[] = {
        {SEQ_INDEX, 0x04},  // the index last written
        {SEQ_DATA, 0x06},   // memory mode as written
        {0x3CC, 0xE3},      // miscellaneous output reads back at 0x3CC
        {0x3C2, 0xFF},      // ... not at its write port
        {0x3B4, 0xFF},      // monochrome CRTC: not there in a colour mode
        {0x0060, 0xFF},
        {0x3D6, 0xFF},
    };
    for (const Case& c : reads)
        EXPECT_EQ(INP8(c.port), c.expected) << std::hex << "port " << c.port;
    OUTP8(0x0060, 0x12);  // ignored, and nothing else changes
    EXPECT_EQ(INP8(SEQ_DATA), 0x06);
    OUTP8(SEQ_INDEX, 0x02);
    EXPECT_EQ(INP16(SEQ_INDEX), 0x0F02) << "16-bit read: index, then the map mask of the mode";
}

TEST_F(VgaPorts, ChainedModeShowsMemoryAsItStands)
{
    for (int i = 0; i < 64000; ++i)
        video_[i] = static_cast<uint8_t>(i * 7);
    set_start(0x1234, 6);  // start and panning matter only unchained
    std::vector<uint8_t> picture = scan_out();
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(picture[i], static_cast<uint8_t>(i * 7)) << "pixel " << i;
}

TEST_F(VgaPorts, UnchainedModeShowsEachByteAsFourPixelsFromTheDisplayStart)
{
    set_unchained();
    for (int i = 0; i < 65536; ++i)
        video_[i] = static_cast<uint8_t>(i % 251);
    struct Case {
        uint16_t start;
        uint8_t panning;  // register value; 256-colour modes move by half of it
        int shift;        // pixels
    };
    const Case cases[] = {{0, 0, 0}, {16000, 0, 0}, {16000, 2, 1}, {80 * 3, 6, 3}, {65520, 0, 0}};
    for (const Case& c : cases) {
        set_start(c.start, c.panning);
        std::vector<uint8_t> picture = scan_out();
        for (int y = 0; y < 200; y += 7) {
            for (int x = 0; x < 320; ++x) {
                auto address = static_cast<uint16_t>(c.start + y * 80 + (x + c.shift) / 4);  // wraps at 64 KB
                ASSERT_EQ(picture[y * 320 + x], address % 251)
                    << "start " << c.start << " panning " << int(c.panning) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(VgaPorts, PageFlipShowsTheOtherPageAndModeSetGoesBackToChained)
{
    set_unchained();
    std::fill(video_, video_ + 16000, 3);
    std::fill(video_ + 16000, video_ + 32000, 4);
    set_start(16000, 0);
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 4));
    set_start(0, 0);
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 3));

    ASSERT_EQ(VKTSYSTEMFSSetVGA(320, 200), video_);
    video_[5] = 9;
    std::vector<uint8_t> picture = scan_out();
    EXPECT_EQ(picture[5], 9);
    EXPECT_EQ(picture[4], 0) << "a mode set clears memory and chains it again";
}

TEST_F(VgaPorts, RetraceComesSeventyTimesASecondAndAWaitSleepsInsteadOfSpinning)
{
    g_now_ms = 1'000'000;
    int rises = 0;
    bool was_set = (INP8(STATUS) & 0x08) != 0;
    while (g_now_ms < 1'001'000) {
        bool set = (INP8(STATUS) & 0x08) != 0;
        rises += set && !was_set;
        was_set = set;
    }
    EXPECT_EQ(rises, 70);

    // The wait of a frame: while set, then until set. Each one ends at the start of a retrace, one 1/70 s
    // after the previous, and sleeps to get there instead of reading the port in a loop.
    uint64_t previous = 0;
    for (int frame = 0; frame < 10; ++frame) {
        g_sleeps = 0;
        int reads = 0;
        while (++reads, INP8(STATUS) & 0x08) {
        }
        uint16_t status = 0;
        while (++reads, status = INP8(STATUS), !(status & 0x08)) {
        }
        EXPECT_LE(reads, 4);
        EXPECT_LE(g_sleeps, 2);
        if (frame > 0) {
            EXPECT_GE(g_now_ms - previous, 14u);
            EXPECT_LE(g_now_ms - previous, 15u);
        }
        previous = g_now_ms;
        EXPECT_EQ(status & 0x09, 0x09) << "in the retrace: no picture either";
        g_now_ms += 1;  // drawing the next frame takes a while
    }
}

// A page flip writes the display start one register at a time; the card takes it at the retrace, so the
// picture shows the old page until then and never one that starts from half the new address.
TEST_F(VgaPorts, TheDisplayStartIsTakenAtTheRetraceNotBetweenItsTwoWrites)
{
    set_unchained();
    std::fill(video_, video_ + 16000, 3);
    std::fill(video_ + 16000, video_ + 32000, 4);
    g_now_ms = 5'000'000;
    set_start(0, 0);
    ASSERT_EQ(scan_out(), std::vector<uint8_t>(64000, 3));

    INP8(STATUS);
    g_now_ms += 3;  // in the picture, well before the next retrace
    OUTP16(CRTC_INDEX, (16000 & 0xFF) << 8 | 0x0D);  // the low byte of the new page's start ...
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 3)) << "half written: still the old page";
    OUTP16(CRTC_INDEX, (16000 & 0xFF00) | 0x0C);  // ... then the high byte
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 3)) << "written, before the retrace: the old page";
    wait_for_retrace();
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 4)) << "from the retrace on: the new page";

    // Writes that straddle a retrace: that refresh starts where the registers stood at its retrace.
    g_now_ms += 8;
    OUTP16(CRTC_INDEX, 0x000D);
    g_now_ms += 8;  // a retrace passes between the two writes
    OUTP16(CRTC_INDEX, 0x000C);
    std::vector<uint8_t> straddled = scan_out();
    EXPECT_EQ(straddled[0], 3) << "start 0x3E00, half written, as the card would show it";
    EXPECT_EQ(straddled[2 * 320], 4) << "start 0x3E00: a picture that starts 128 bytes before the second page";
    wait_for_retrace();
    EXPECT_EQ(scan_out(), std::vector<uint8_t>(64000, 3));
}

// A loop that reads the status until the retrace sleeps until it comes; on a busy machine the sleep ends
// late, often after the 1 ms retrace, at times after several. Each retrace is latched for the reader that
// waited for it: it sees every one, once.
TEST_F(VgaPorts, AReaderThatWakesLateStillSeesEachRetraceOnce)
{
    // A program that was busy elsewhere for seven refreshes was not waiting for them: its next waits end
    // at the coming retraces, one a refresh, not at once for the ones it missed.
    wait_for_retrace();
    g_now_ms += 100;
    std::vector<uint64_t> rise_times;  // (before the late wake-ups below: what a reader is owed stays owed)
    bool in_retrace = true;
    while (rise_times.size() < 3) {
        bool set = (INP8(STATUS) & 0x08) != 0;
        if (set && !in_retrace)
            rise_times.push_back(g_now_ms);
        in_retrace = set;
    }
    EXPECT_GE(rise_times[1] - rise_times[0], 14u);
    EXPECT_GE(rise_times[2] - rise_times[1], 14u);

    for (uint32_t late : {0u, 1u, 2u, 5u, 9u, 12u, 20u, 40u}) {
        SCOPED_TRACE("waking " + std::to_string(late) + " ms late");
        g_oversleep_ms = late;
        g_now_ms = 2'000'000 + late * 10'000;
        int rises = 0, falls = 0;
        bool was_set = (INP8(STATUS) & 0x08) != 0;
        const uint64_t end = g_now_ms + 10'000;
        while (g_now_ms < end) {
            bool set = (INP8(STATUS) & 0x08) != 0;
            rises += set && !was_set;
            falls += !set && was_set;
            was_set = set;
        }
        EXPECT_GE(rises, 699);
        EXPECT_LE(rises, 701);
        EXPECT_LE(std::abs(rises - falls), 1);
    }
}

// A reader held in its wait for seconds (the full-screen program's pause) was not late for the
// refreshes it missed: after it, the frame loop goes on one retrace a refresh, with at most one owed
// retrace instead of a burst of frames drawn back to back.
TEST_F(VgaPorts, AReaderHeldInItsWaitIsOwedOneRetraceNotABurst)
{
    for (uint32_t held : {500u, 2'000u, 60'000u}) {
        SCOPED_TRACE("held " + std::to_string(held) + " ms");
        wait_for_retrace();
        g_held_once_ms = held;
        wait_for_retrace();
        int at_once = 0;
        for (int frame = 0; frame < 10; ++frame) {
            const uint64_t before = g_now_ms;
            wait_for_retrace();
            at_once += g_now_ms - before < 10;
        }
        EXPECT_LE(at_once, 1);
    }
}

}  // namespace
