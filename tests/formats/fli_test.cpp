/*
 * Plays FLI and FLC animations, made by the writer or put together chunk by chunk, and checks what
 * the player draws, which palette calls it makes and what it returns. The fixture writes the file
 * bytes to a scratch directory, opens them with open_fli and lets each next_fli_frame draw into a
 * 320 x 200 block. Palette changes arrive through a hook that appends to a global list, so tests
 * clear that list before the frame they examine. Most chunk tests use an 8 x 4 animation, whose
 * frame is the first 32 bytes of the block.
 */
#include "formats/library.h"
#include "tests/support/formats_support.h"
#include "toolkit/fli.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"
#include "tools/writers/fli_writer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One call of the palette hook. Both ends are included, so entries holds (end - start + 1) * 3
// bytes; the defaulted comparison lets whole lists of calls be compared at once.
struct PaletteCall {
    int start, end;
    std::vector<uint8_t> entries;  // components of start..end
    bool operator==(const PaletteCall&) const = default;
};

// Global because the hook is a plain function with no fixture to write to. SetUp empties it, so
// calls from one test don't reach the next.
std::vector<PaletteCall> g_palette_calls;

void record_palette(int start, int end, const Palette& palette)
{
    // Copies just the range announced: for 32 to 47 that is bytes 96 up to, but not including,
    // 144, or 48 components.
    g_palette_calls.push_back({start, end, {palette.begin() + start * 3, palette.begin() + (end + 1) * 3}});
}

// Low byte first, keeping only the low 16 bits of each value. Negative line skips are therefore
// written as 0x10000 - n: 0x10000 - 1 becomes FF FF.
std::vector<uint8_t> u16s(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Frames of a small scene: a bar moving over a gradient, with a palette that changes in places.
std::vector<FliFrame> moving_bar(int width, int height, int count)
{
    // The fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<FliFrame> frames;
    for (int f = 0; f < count; ++f) {
        FliFrame frame;
        frame.pixels.resize(static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>((x / 8 + y) % 200);
        for (int y = f * 3 % height; y < std::min(height, f * 3 % height + 5); ++y)
            for (int x = 10 * f % width; x < width; x += 37)
                frame.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(random());
        frame.pixels[static_cast<size_t>(width * height - 1)] = static_cast<uint8_t>(f);  // a lone change far right
        // i / 3 is the palette entry, and only entries 5, 21, 37 and so on depend on f. In frame
        // 2, entry 5 goes from 15, 16, 17 to 17, 18, 19. The remainder by 64 keeps every component
        // in six bits.
        for (size_t i = 0; i < frame.palette.size(); ++i)
            frame.palette[i] = static_cast<uint8_t>((i + (i / 3 % 16 == 5 ? static_cast<size_t>(f) : 0)) % 64);
        frames.push_back(std::move(frame));
    }
    return frames;
}

class FliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_palette_calls.clear();
        set_palette_hook(record_palette);
        screen.reset(new_block(320, 200));
        set_draw_target(screen.get());
    }
    void TearDown() override
    {
        // Runs after every test, including those that have closed the player themselves. The draw
        // target and the hook are reset here, while the block still exists, because the fixture's
        // members are destroyed only after TearDown.
        close_fli();
        reset_draw_target();
        set_palette_hook(nullptr);
    }

    // Each call overwrites the same scratch file. Several tests call it in a loop without
    // close_fli, so they also rely on open_fli accepting a new animation while another is open.
    int open(const std::vector<uint8_t>& file)
    {
        std::string path = scratch.write("tavrik.fli", file);
        return open_fli(path.c_str());
    }

    // A 320 x 200 FLC animation of one frame per record given, each record of the chunks given.
    int open_records(const std::vector<std::vector<std::vector<uint8_t>>>& records, int frame_count = -1,
                     int width = 320, int height = 200)
    {
        std::vector<std::vector<uint8_t>> made;
        for (const auto& chunks : records)
            made.push_back(fli_record(chunks));
        // By default the last record is taken as the ring frame and left out of the count. Tests
        // with a single record pass 1 instead, which makes that record an ordinary frame that
        // returns FLI_OK.
        int frames = frame_count >= 0 ? frame_count : static_cast<int>(records.size()) - 1;
        return open(fli_file(FliFormat::flc, frames, width, height, 10, made));
    }

    std::vector<uint8_t> pixels(size_t count = 320 * 200) const
    {
        return {screen->pixels(), screen->pixels() + count};
    }

    ScratchDir scratch;
    BlockPtr screen;
};

TEST_F(FliTest, PlaysEveryFrameThenTheRingFrameThenLoopsFromTheSecond)
{
    for (FliFormat format : {FliFormat::fli, FliFormat::flc}) {
        FliAnimation animation{.format = format, .width = 320, .height = 200, .delay_ms = 40,
                               .frames = moving_bar(320, 200, 10)};
        ASSERT_EQ(open(encode_fli(animation)), FLI_OK);
        // 23 calls go through the ring frame twice and two records beyond it: call 21 is the
        // second ring frame, and call 22 gives (22 - 12) % 10 + 2 = 2 again.
        for (int call = 1; call <= 23; ++call) {
            // Records 1-10 are the frames, record 11 the ring frame (the first frame again); after it
            // playback goes on with record 2: calls 12-20 draw records 2-10, call 21 the ring frame.
            int record = call <= 11 ? call : (call - 12) % 10 + 2;
            int expected_frame = record == 11 ? 0 : record - 1;
            int expected_result = record == 11 ? FLI_RING_FRAME : FLI_OK;
            ASSERT_EQ(next_fli_frame(), expected_result) << "call " << call;
            // Frames after the first may hold only differences, so one wrong frame would spoil
            // those after it; the assertion stops at the first.
            ASSERT_EQ(pixels(), animation.frames[static_cast<size_t>(expected_frame)].pixels) << "call " << call;
        }
        close_fli();
    }
}

TEST_F(FliTest, PaletteReachesTheDisplayOnePacketAtATime)
{
    FliAnimation animation{.format = FliFormat::flc, .width = 320, .height = 200, .frames = moving_bar(320, 200, 3)};
    ASSERT_EQ(open(encode_fli(animation)), FLI_OK);
    for (int call = 1; call <= 3; ++call) {
        g_palette_calls.clear();
        ASSERT_EQ(next_fli_frame(), FLI_OK);
        // Starts as zeros and is filled only from the recorded calls, so after the first frame an
        // entry that was never sent shows up as a difference.
        Palette shown{};
        for (const PaletteCall& c : g_palette_calls)
            std::copy(c.entries.begin(), c.entries.end(), shown.begin() + c.start * 3);
        const Palette& expected = animation.frames[static_cast<size_t>(call - 1)].palette;
        if (call == 1) {
            EXPECT_EQ(shown, expected);
        } else {
            ASSERT_EQ(g_palette_calls.size(), 16u);  // entries 5, 21, 37, ... changed, one packet each
            for (const PaletteCall& c : g_palette_calls) {
                ASSERT_EQ(c.start, c.end);
                EXPECT_EQ(c.start % 16, 5);
                EXPECT_TRUE(std::equal(c.entries.begin(), c.entries.end(), expected.begin() + c.start * 3));
            }
        }
    }
}

TEST_F(FliTest, ColourChunksSetTheirEntriesAsSixBitValues)
{
    std::vector<uint8_t> all(768);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> sixteen(48, 63);
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        std::vector<PaletteCall> calls;
    };
    std::vector<uint8_t> all_shifted(768);
    for (size_t i = 0; i < all.size(); ++i)
        all_shifted[i] = static_cast<uint8_t>(all[i] >> 2);
    // A packet is a skip, a count and the components, and a count of 0 means 256 entries. Skips
    // start from the end of the previous packet: after entries 0 to 15, a skip of 16 leads to 32.
    // Values in a 256-level chunk are shifted right by two, so 255, 3, 4 become 63, 0, 1; those in
    // a 64-level chunk pass unchanged.
    const Case cases[] = {
        {"one packet of 256", fli_chunk(FLI_COLOUR_256, join({u16s({1}), {0, 0}, all})), {{0, 255, all_shifted}}},
        {"two packets of 16",
         fli_chunk(FLI_COLOUR_64, join({u16s({2}), {0, 16}, sixteen, {16, 16}, sixteen})),
         {{0, 15, sixteen}, {32, 47, sixteen}}},
        {"256-level 255, 3, 4",
         fli_chunk(FLI_COLOUR_256, join({u16s({1}), {7, 1, 255, 3, 4}})), {{7, 7, {63, 0, 1}}}},
        {"64-level 63", fli_chunk(FLI_COLOUR_64, join({u16s({1}), {200, 1, 63, 0, 17}})), {{200, 200, {63, 0, 17}}}},
        {"no packets", fli_chunk(FLI_COLOUR_64, u16s({0})), {}},
    };
    for (const Case& c : cases) {
        g_palette_calls.clear();
        ASSERT_EQ(open_records({{c.chunk}}, 1), FLI_OK) << c.what;
        EXPECT_EQ(next_fli_frame(), FLI_OK) << c.what;
        EXPECT_EQ(g_palette_calls, c.calls) << c.what;
    }
}

TEST_F(FliTest, PictureChunksDrawTheirPixels)
{
    // An 8 x 4 animation drawn over a target whose first 32 pixels start as 9.
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> counting(32);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> nines(32, 9);
    auto with = [&](std::vector<std::pair<int, uint8_t>> changes) {
        std::vector<uint8_t> out = nines;
        for (auto [at, value] : changes)
            out[static_cast<size_t>(at)] = value;
        return out;
    };
    const Case cases[] = {
        {"black", fli_chunk(FLI_BLACK, {}), std::vector<uint8_t>(32, 0)},
        {"copy", fli_chunk(FLI_COPY, counting), counting},
        {"postage stamp", fli_chunk(FLI_POSTAGE_STAMP, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}), nines},
        {"byte run: lines of exactly the width",
         fli_chunk(FLI_BYTE_RUN, std::vector<uint8_t>{2, 5, 1, 0xFD, 2, 3, 4,  // 1 1 1 1 1 2 3 4
                                  1, 8, 6,                 // 6 x 8
                                  1, 0xF8, 1, 2, 3, 4, 5, 6, 7, 8,
                                  3, 3, 7, 3, 8, 2, 9}),
         {1, 1, 1, 1, 1, 2, 3, 4, 6, 6, 6, 6, 6, 6, 6, 6, 1, 2, 3, 4, 5, 6, 7, 8, 7, 7, 7, 8, 8, 8, 9, 9}},
        {"byte delta: skips, copies and runs in lines 1 and 2",
         fli_chunk(FLI_BYTE_DELTA, join({u16s({1, 2}), {2, 1, 2, 50, 51, 3, 0xFE, 60},  // line 1
                                         {1, 0, 0, 77}})),                               // line 2: a zero run
         with({{9, 50}, {10, 51}, {14, 60}, {15, 60}})},
        {"word delta: packets, skipped lines, last pixel, ignored word",
         fli_chunk(FLI_WORD_DELTA, join({u16s({2}), u16s({1}), {2, 1, 20, 21},   // line 0: a word at column 2
                                         u16s({0x10000 - 1}),                      // skip line 1
                                         u16s({0x8000 | 44}), u16s({0x4000}),      // last pixel 44; ignored
                                         u16s({1}), {0, 0xFE, 30, 31}})),          // line 2: a word twice
         with({{2, 20}, {3, 21}, {16, 30}, {17, 31}, {18, 30}, {19, 31}, {23, 44}})},
    };
    for (const Case& c : cases) {
        // Only the frame's 32 pixels are set to 9. Pixel 32 keeps the block's 0, so the check
        // after the frame notices a write one byte too far.
        std::fill(screen->pixels(), screen->pixels() + 32, 9);
        ASSERT_EQ(open_records({{c.chunk}}, 1, 8, 4), FLI_OK) << c.what;
        EXPECT_EQ(next_fli_frame(), FLI_OK) << c.what;
        EXPECT_EQ(pixels(32), c.expected) << c.what;
        EXPECT_EQ(screen->pixels()[32], 0) << c.what;  // nothing past the animation's frame
    }
}

TEST_F(FliTest, PrefixRecordDrawsNothingButCountsAsAFrame)
{
    std::vector<std::vector<uint8_t>> records{
        fli_record(std::vector<std::vector<uint8_t>>{fli_chunk(FLI_BLACK, {})}, FLI_PREFIX_TYPE),
        fli_record(std::vector<std::vector<uint8_t>>{fli_chunk(FLI_COPY, std::vector<uint8_t>(32, 4))}),
        fli_record(std::vector<std::vector<uint8_t>>{}),
    };
    // Two frames are announced for three records: the prefix counts as the first, the copy as the
    // second, and the empty record is the ring frame, which leaves the picture as it was.
    ASSERT_EQ(open(fli_file(FliFormat::fli, 2, 8, 4, 10, records)), FLI_OK);
    std::fill(screen->pixels(), screen->pixels() + 32, 9);
    EXPECT_EQ(next_fli_frame(), FLI_OK);
    EXPECT_EQ(pixels(32), std::vector<uint8_t>(32, 9));
    EXPECT_EQ(next_fli_frame(), FLI_OK);
    EXPECT_EQ(pixels(32), std::vector<uint8_t>(32, 4));
    EXPECT_EQ(next_fli_frame(), FLI_RING_FRAME);
}

TEST_F(FliTest, BadChunksStopTheFrameWithFive)
{
    std::vector<uint8_t> short_chunk = fli_chunk(FLI_BLACK, {});
    // Byte 0 is the low byte of the chunk's size, which counts its own six-byte header, so 5 is
    // too small for even an empty chunk.
    short_chunk[0] = 5;
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
    };
    const Case cases[] = {
        {"unknown type 5", fli_chunk(5, {})},
        {"copy with too few bytes", fli_chunk(FLI_COPY, std::vector<uint8_t>(31, 1))},
        {"chunk smaller than its header", short_chunk},
        {"byte run past the frame", fli_chunk(FLI_BYTE_RUN, std::vector<uint8_t>{1, 8, 1, 1, 8, 1, 1, 8, 1, 2, 8, 1, 1, 1})},
        {"byte run cut short", fli_chunk(FLI_BYTE_RUN, std::vector<uint8_t>{1, 0xF8, 1, 2})},
        {"byte delta below the last line", fli_chunk(FLI_BYTE_DELTA, join({u16s({4, 1}), {1, 0, 1, 5}}))},
        {"byte delta past the frame end", fli_chunk(FLI_BYTE_DELTA, join({u16s({3, 1}), {1, 6, 3, 1, 2, 3}}))},
        {"word delta past the frame", fli_chunk(FLI_WORD_DELTA, join({u16s({1}), u16s({0x10000 - 4}), u16s({1}), {0, 1, 1, 1}}))},
        {"word delta cut short", fli_chunk(FLI_WORD_DELTA, join({u16s({3}), u16s({0})}))},
        {"colours past entry 255", fli_chunk(FLI_COLOUR_64, join({u16s({1}), {255, 2, 1, 1, 1, 1, 1, 1}}))},
        {"colours cut short", fli_chunk(FLI_COLOUR_256, join({u16s({1}), {0, 0, 1, 2, 3}}))},
    };
    for (const Case& c : cases) {
        std::fill(screen->pixels(), screen->pixels() + 320 * 200, 9);
        // Opening succeeds even with a bad chunk inside; the fault is reported only when the frame
        // is played.
        ASSERT_EQ(open_records({{c.chunk}}, 1, 8, 4), FLI_OK) << c.what;
        EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME) << c.what;
        EXPECT_EQ(screen->pixels()[32], 9) << c.what;  // nothing past the animation's frame
    }
}

TEST_F(FliTest, FrameStopsHalfDoneAtABadChunk)
{
    std::fill(screen->pixels(), screen->pixels() + 32, 9);
    ASSERT_EQ(open_records({{fli_chunk(FLI_BLACK, {}), fli_chunk(5, {}), fli_chunk(FLI_COPY, std::vector<uint8_t>(32, 1))}},
                           1, 8, 4),
              FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME);
    // Zeros show both halves of the rule: the black chunk before the bad one has taken effect and
    // stays, and the copy after it, which would give ones, was not run.
    EXPECT_EQ(pixels(32), std::vector<uint8_t>(32, 0));
}

TEST_F(FliTest, RecordsTheFileDoesNotHoldGiveFive)
{
    std::vector<std::vector<uint8_t>> records{fli_record(std::vector<std::vector<uint8_t>>{fli_chunk(FLI_BLACK, {})})};
    // Ten frames announced, one record present.
    ASSERT_EQ(open(fli_file(FliFormat::fli, 10, 8, 4, 10, records)), FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME);
    // A record size smaller than the record header reads as the header alone.
    std::vector<uint8_t> tiny = fli_record(std::vector<std::vector<uint8_t>>{});
    tiny[0] = 3;
    // Both elements are copied before the assignment replaces the vector, so reading records[0]
    // here is well defined. The tiny record becomes the only frame and the black one the ring
    // frame, which is found only if the reader steps over a full header rather than 3 bytes.
    records = {tiny, records[0]};
    ASSERT_EQ(open(fli_file(FliFormat::fli, 1, 8, 4, 10, records)), FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_RING_FRAME);
    // Without a ring frame's successor, playing on after the pass finds no record.
    ASSERT_EQ(open(fli_file(FliFormat::fli, 0, 8, 4, 10, records)), FLI_OK);
    EXPECT_EQ(next_fli_frame(), FLI_RING_FRAME);
    EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME);
    close_fli();
    EXPECT_EQ(next_fli_frame(), FLI_BAD_FRAME);
}

TEST_F(FliTest, OpenFailures)
{
    std::vector<std::vector<uint8_t>> records{fli_record(std::vector<std::vector<uint8_t>>{})};
    std::vector<uint8_t> not_fli = fli_file(FliFormat::fli, 0, 8, 4, 10, records);
    // Byte 4 is the low byte of the file type, 0x11 for FLI and 0x12 for FLC, so 0x13 is neither.
    not_fli[4] = 0x13;
    std::vector<uint8_t> short_header = fli_file(FliFormat::fli, 0, 8, 4, 10, records);
    // The file header is 128 bytes long, so 100 bytes end inside it.
    short_header.resize(100);
    EXPECT_EQ(open(not_fli), FLI_NOT_ANIMATION);
    close_fli();
    EXPECT_EQ(open(short_header), FLI_NOT_ANIMATION);
    // The file is well formed, but its 640 x 480 picture is larger than 320 x 200, and that is
    // reported like a file of the wrong type.
    EXPECT_EQ(open(fli_file(FliFormat::flc, 0, 640, 480, 10, records)), FLI_NOT_ANIMATION);
    EXPECT_EQ(open_fli(scratch.file("missing.fli").c_str()), FLI_CANNOT_OPEN);
    close_fli();
    EXPECT_EQ(fli_frame_delay_ms(), 0u);
}

TEST_F(FliTest, DelayComesFromTheSpeedField)
{
    std::vector<std::vector<uint8_t>> records{fli_record(std::vector<std::vector<uint8_t>>{})};
    struct Case {
        FliFormat format;
        uint32_t written_ms, delay_ms;
    };
    // FLI stores 1/70 s: 71 ms is stored as 5 and read back as 71; 1000 ms as 70.
    for (Case c : {Case{FliFormat::fli, 71, 71}, Case{FliFormat::fli, 1000, 1000}, Case{FliFormat::fli, 0, 0},
                   Case{FliFormat::flc, 40, 40}, Case{FliFormat::flc, 100000, 100000}}) {
        // One empty record is enough, because the delay is known as soon as the file is open,
        // before a frame is played.
        ASSERT_EQ(open(fli_file(c.format, 0, 8, 4, c.written_ms, records)), FLI_OK);
        EXPECT_EQ(fli_frame_delay_ms(), c.delay_ms);
    }
}

}  // namespace
