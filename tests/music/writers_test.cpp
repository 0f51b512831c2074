// The MTM and S3M writers, read back by the module player.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/music/audio.h"
#include "tools/writers/mtm_writer.h"
#include "tools/writers/s3m_writer.h"

namespace {

// Notes count from 1 at C-0, so C-5 is 5 × 12 + 1 = 61.
constexpr int NOTE_C5 = 61;
constexpr double PI = std::numbers::pi;  // the module player's number of the note that plays a sample at its own rate

// A sine with a 20-frame period: frame 0 is 0, frame 1 is 31, frame 5 is 100 and frame 15 is -100.
// Staying at 100 keeps clear of the int8_t limit of 127.
std::vector<int8_t> tone8(size_t frames)
{
    std::vector<int8_t> pcm;
    for (size_t i = 0; i < frames; ++i)
        pcm.push_back(static_cast<int8_t>(std::lround(100 * std::sin(0.1 * PI * static_cast<double>(i)))));
    return pcm;
}

// The same 20-frame sine at 16 bits, so lengths measured from either tone can be judged with one
// tolerance.
std::vector<int16_t> tone16(size_t frames)
{
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < frames; ++i)
        pcm.push_back(static_cast<int16_t>(std::lround(20000 * std::sin(0.1 * PI * static_cast<double>(i)))));
    return pcm;
}

// Builds a valid module of the given size, which tests then alter. channels and patterns must be
// at least 1, since both are used as divisors. Passing sizes beyond the format's limits is fine
// here, as the refusal tests rely on it.
MtmModule small_mtm(int channels, int samples, int patterns, int orders)
{
    MtmModule m;
    m.title = "test";
    m.channels = channels;
    // Sample s is 100 + s frames long and carries its number in its name, so samples in the wrong
    // order can be told apart.
    for (int s = 0; s < samples; ++s)
        m.samples.push_back({"sample " + std::to_string(s), tone8(100 + static_cast<size_t>(s))});
    for (int p = 0; p < patterns; ++p) {
        MtmPattern pattern;
        // Cells lie row by row: row × channels + channel. An index below channels is therefore in
        // row 0.
        pattern.cells.resize(static_cast<size_t>(MTM_ROWS * channels));
        // With 13 channels, pattern 36 gets note 37 on channel 10.
        pattern.cells[static_cast<size_t>(p % channels)].note = static_cast<uint8_t>(1 + p % 60);  // patterns differ
        // Instrument numbers start at 1; 0 means none, for modules built without samples.
        pattern.cells[static_cast<size_t>(p % channels)].instrument = samples ? 1 : 0;
        m.patterns.push_back(pattern);
    }
    // Orders cycle through the patterns: five orders over three patterns give 0, 1, 2, 0, 1.
    for (int o = 0; o < orders; ++o)
        m.orders.push_back(static_cast<uint8_t>(o % patterns));
    return m;
}

// The S3M counterpart of small_mtm, with the same preconditions and the same order cycle. Cells
// not set here keep their defaults.
S3mModule small_s3m(int channels, int samples, int patterns, int orders)
{
    S3mModule m;
    m.title = "test";
    m.channels = channels;
    for (int s = 0; s < samples; ++s) {
        S3mSample sample;
        sample.name = "sample " + std::to_string(s);
        // Odd samples are 16-bit and even ones 8-bit, so two or more samples exercise both. Just
        // one of the two buffers is filled, because the writer refuses a sample that has both.
        if (s % 2)
            sample.pcm16 = tone16(100 + static_cast<size_t>(s));
        else
            sample.pcm8 = tone8(100 + static_cast<size_t>(s));
        m.samples.push_back(sample);
    }
    for (int p = 0; p < patterns; ++p) {
        S3mPattern pattern;
        pattern.cells.resize(static_cast<size_t>(S3M_ROWS * channels));
        // The high four bits hold the octave and the low four the semitone, 0 to 11. Pattern 13
        // gets 0x41; the remainder keeps the semitone from reaching 12, which the writer refuses.
        pattern.cells[static_cast<size_t>(p % channels)].note = static_cast<uint8_t>(0x40 + p % 12);
        pattern.cells[static_cast<size_t>(p % channels)].instrument = samples ? 1 : 0;
        m.patterns.push_back(pattern);
    }
    for (int o = 0; o < orders; ++o)
        m.orders.push_back(static_cast<uint8_t>(o % patterns));
    return m;
}

struct Shape {
    int channels, samples, patterns, orders;
};

// From the smallest module up to the limits. 16 channels, 99 samples and 100 patterns are the most
// the S3M writer takes, and 32, 63, 128 and 128 the most the MTM writer takes. Shapes too big for
// one format are skipped in that format's test.
const Shape SHAPES[] = {{1, 1, 1, 1}, {4, 3, 3, 5}, {13, 15, 36, 36}, {16, 99, 100, 200}, {32, 63, 128, 128}};

// Compares what the player read with what was asked for. An empty warnings entry means the player
// found nothing to complain about while loading.
void expect_shape(const openmpt::module& module, const Shape& shape)
{
    EXPECT_EQ(module.get_num_orders(), shape.orders);
    EXPECT_EQ(module.get_num_patterns(), shape.patterns);
    EXPECT_EQ(module.get_num_channels(), shape.channels);
    EXPECT_EQ(module.get_num_samples(), shape.samples);
    for (int p = 0; p < shape.patterns; ++p)
        EXPECT_EQ(module.get_pattern_num_rows(p), 64);
    if (shape.samples > 0) {
        // The last name is right only if all the sample headers before it have the expected size.
        // back() needs at least one sample, hence the condition.
        EXPECT_EQ(module.get_sample_names().back(), "sample " + std::to_string(shape.samples - 1));
    }
    EXPECT_EQ(module.get_metadata("warnings"), "");
}

// Frames the module player sounds a sample for, played once at its own rate with no interpolation. The
// test tones have a 20-frame period, so the first and last loud frames lie within a period of the ends
// (the player's own de-click tail after the end stays below half the level).
size_t sounding_frames(const std::vector<uint8_t>& bytes, int rate)
{
    // The caller passes the sample's own rate, so one output frame stands for one sample frame.
    Rendered audio = render(bytes, 0.0, rate);
    // Relative to the peak, so the player's mixing volume does not affect the count.
    const double loud = 0.5 * peak(audio.left);
    // first starts at the largest value so that min() takes the first loud frame; if it is still
    // there afterwards, nothing was loud and the result is 0.
    size_t last = 0, first = SIZE_MAX;
    for (size_t i = 0; i < audio.left.size(); ++i)
        if (std::fabs(audio.left[i]) > loud)
            first = std::min(first, i), last = i;
    // For a 3000-frame tone the first value above half is at frame 2 and the last at 2998, giving
    // 2997.
    return first == SIZE_MAX ? 0 : last - first + 1;
}

}  // namespace

TEST(MtmWriter, PlayerReadsOrdersPatternsChannelsAndSamples)
{
    for (const Shape& shape : SHAPES) {
        // A shape outside the format's limits would make the writer throw, which the refusal test
        // covers.
        if (shape.channels > MTM_MAX_CHANNELS || shape.samples > MTM_MAX_SAMPLES)
            continue;
        SCOPED_TRACE(shape.channels);
        // A full round trip: build, write to bytes, and let the player parse them.
        openmpt::module module(write_mtm(small_mtm(shape.channels, shape.samples, shape.patterns, shape.orders)));
        expect_shape(module, shape);
        EXPECT_EQ(module.get_metadata("type"), "mtm");
    }
}

TEST(S3mWriter, PlayerReadsOrdersPatternsChannelsAndSamples)
{
    for (const Shape& shape : SHAPES) {
        // Checks channels alone, since the shapes with few enough channels also fit the sample
        // limit.
        if (shape.channels > S3M_MAX_CHANNELS)
            continue;
        SCOPED_TRACE(shape.channels);
        openmpt::module module(write_s3m(small_s3m(shape.channels, shape.samples, shape.patterns, shape.orders)));
        expect_shape(module, shape);
        EXPECT_EQ(module.get_metadata("type"), "s3m");
    }
}

TEST(MtmWriter, CellsKeepNoteInstrumentAndEffect)
{
    // Twenty samples, so that instrument 17 below refers to one that exists.
    MtmModule m = small_mtm(3, 20, 1, 1);
    m.patterns[0].cells[0] = {24, 17, 0xC, 40};   // the note that plays at the sample's rate, set volume
    // Index 3 × 5 + 2 is row 5, channel 2 of a three-channel pattern.
    m.patterns[0].cells[3 * 5 + 2] = {63, 1, 0x0, 0x37};  // highest note, arpeggio
    openmpt::module module(write_mtm(m));
    using C = openmpt::module::command_index;
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_note), NOTE_C5);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_instrument), 17);
    // The player's number is the MTM note plus 37: 24 becomes 61 and 63 becomes 100.
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 5, 2, C::command_note), NOTE_C5 + 39);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 5, 2, C::command_parameter), 0x37);
}

TEST(S3mWriter, CellsKeepNoteInstrumentVolumeAndCommand)
{
    S3mModule m = small_s3m(3, 20, 1, 1);
    // Commands are numbered by letter from A = 1, so 10 is J and 19 below is S.
    m.patterns[0].cells[0] = {0x40, 17, 33, 10, 0x47};  // C-4, volume 33, J47
    // Row 63, channel 2 is the pattern's last cell, so an error anywhere in the packed rows before
    // it would shift or lose it.
    m.patterns[0].cells[3 * 63 + 2] = {S3M_NOTE_CUT, 0, S3M_NO_VOLUME, 19, 0xC3};
    openmpt::module module(write_s3m(m));
    using C = openmpt::module::command_index;
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_note), NOTE_C5);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_instrument), 17);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_volume), 33);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 0, C::command_parameter), 0x47);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 63, 2, C::command_note), 254);  // note cut
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 63, 2, C::command_parameter), 0xC3);
}

TEST(ModuleWriters, SamplesSoundForTheirLengthAndLoopsKeepSounding)
{
    // One sample to write and play: its format, bit depth, looping and length in frames.
    struct Case {
        const char* name;
        bool s3m, sixteen, loop;
        size_t frames;
    };
    const Case cases[] = {{"mtm one-shot", false, false, false, 3000},
                          {"mtm looped", false, false, true, 3000},
                          {"s3m 8-bit", true, false, false, 5000},
                          {"s3m 16-bit", true, true, false, 4100},
                          {"s3m 16-bit looped", true, true, true, 4100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        int rate = 8363;  // an MTM plays its middle C at this rate
        if (c.s3m) {
            // Built without samples; the one under test is put in below, together with the cell
            // that plays it.
            S3mModule m = small_s3m(1, 0, 1, 1);
            S3mSample sample;
            // The casts to void give both branches the same type; the two assignments yield
            // different vector types, which the conditional operator could not combine.
            sample.name = "s";
            (c.sixteen ? void(sample.pcm16 = tone16(c.frames)) : void(sample.pcm8 = tone8(c.frames)));
            sample.loop = c.loop;
            sample.loop_start = 1000;
            sample.loop_end = static_cast<uint32_t>(c.frames);
            // Sets the sample's rate and the rendering rate together, so the frame count is not
            // stretched by resampling.
            sample.c2spd = rate = 22050;
            m.samples = {sample};
            m.patterns[0].cells[0] = {0x40, 1};
            bytes = write_s3m(m);
        } else {
            MtmModule m = small_mtm(1, 0, 1, 1);
            MtmSample sample{"s", tone8(c.frames)};
            if (c.loop)
                sample.loop_start = 1000, sample.loop_end = static_cast<uint32_t>(c.frames);
            m.samples = {sample};
            m.patterns[0].cells[0] = {24, 1};
            bytes = write_mtm(m);
        }
        size_t sounded = sounding_frames(bytes, rate);
        // At 6 ticks a row and tempo 125, 64 rows last 7.68 s. Unlooped, 3000 frames at 8363 Hz
        // would end after 0.36 s, so passing 7 s needs a working loop.
        if (c.loop)
            EXPECT_GT(sounded, static_cast<size_t>(rate) * 7);  // the whole 64 rows
        else
            EXPECT_NEAR(static_cast<double>(sounded), static_cast<double>(c.frames), 20.0);
    }
}

TEST(S3mWriter, HeaderCarriesSpeedAndTempo)
{
    struct Case {
        int speed, tempo, orders;
    };
    // The expected lengths are 15.36, 16, 9.6 and 90 s. Speed multiplies the length and tempo
    // divides it, so swapping the two fields would show.
    for (Case c : {Case{6, 125, 2}, Case{3, 150, 5}, Case{6, 100, 1}, Case{12, 64, 3}}) {
        S3mModule m = small_s3m(2, 1, 1, c.orders);
        m.speed = static_cast<uint8_t>(c.speed);
        m.tempo = static_cast<uint8_t>(c.tempo);
        openmpt::module module(write_s3m(m));
        // A tick lasts 2.5 / tempo seconds.
        EXPECT_NEAR(module.get_duration_seconds(), c.orders * 64 * c.speed * 2.5 / c.tempo, 0.01)
            << c.speed << "/" << c.tempo;
    }
}

TEST(ModuleWriters, RefuseWhatTheFormatCannotHold)
{
    // Returns the refusal's message, or an empty string if the module was accepted. Searching that
    // for a word then fails, so each check demands a refusal and also the right reason for it.
    // Other exception types are not caught and fail the test.
    auto mtm_refused = [](MtmModule m) {
        try {
            write_mtm(m);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    auto s3m_refused = [](S3mModule m) {
        try {
            write_s3m(m);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // One channel over the limit; the sample and pattern checks below are likewise one over.
    EXPECT_NE(mtm_refused(small_mtm(33, 1, 1, 1)).find("channel"), std::string::npos);
    EXPECT_NE(mtm_refused(small_mtm(4, 64, 1, 1)).find("samples"), std::string::npos);
    // The order list is too long here as well, yet the message has to mention patterns.
    EXPECT_NE(mtm_refused(small_mtm(4, 1, 129, 129)).find("patterns"), std::string::npos);
    EXPECT_NE(mtm_refused(small_mtm(4, 1, 2, 129)).find("orders"), std::string::npos);
    // An empty order list is refused too, not just one that is too long.
    EXPECT_NE(mtm_refused(small_mtm(4, 1, 2, 0)).find("orders"), std::string::npos);
    MtmModule bad_note = small_mtm(4, 1, 1, 1);
    // One above 63, the highest note that the cell test writes successfully.
    bad_note.patterns[0].cells[0].note = 64;
    EXPECT_NE(mtm_refused(bad_note).find("note"), std::string::npos);
    MtmModule bad_loop = small_mtm(4, 1, 1, 1);
    // Sample 0 has 100 frames, so a loop end of 101 lies one past its data.
    bad_loop.samples[0].loop_start = 50, bad_loop.samples[0].loop_end = 101;
    EXPECT_NE(mtm_refused(bad_loop).find("loop"), std::string::npos);
    MtmModule bad_order = small_mtm(4, 1, 2, 2);
    // With two patterns the valid numbers are 0 and 1; the message must name the one that does not
    // exist.
    bad_order.orders[1] = 2;
    EXPECT_NE(mtm_refused(bad_order).find("pattern 2"), std::string::npos);

    EXPECT_NE(s3m_refused(small_s3m(17, 1, 1, 1)).find("channel"), std::string::npos);
    EXPECT_NE(s3m_refused(small_s3m(4, 100, 1, 1)).find("samples"), std::string::npos);
    EXPECT_NE(s3m_refused(small_s3m(4, 1, 101, 101)).find("patterns"), std::string::npos);
    EXPECT_NE(s3m_refused(small_s3m(4, 1, 2, 255)).find("orders"), std::string::npos);
    S3mModule both = small_s3m(4, 1, 1, 1);
    // Sample 0 already holds 8-bit data, so this gives it both kinds.
    both.samples[0].pcm16 = tone16(10);
    EXPECT_NE(s3m_refused(both).find("both"), std::string::npos);
    S3mModule bad_note_s3m = small_s3m(4, 1, 1, 1);
    bad_note_s3m.patterns[0].cells[0].note = 0x4C;  // semitone 12
    EXPECT_NE(s3m_refused(bad_note_s3m).find("note"), std::string::npos);
    S3mModule short_pattern = small_s3m(4, 1, 1, 1);
    // Leaves 255 cells where 64 rows of 4 channels need 256.
    short_pattern.patterns[0].cells.pop_back();
    EXPECT_NE(s3m_refused(short_pattern).find("64 rows"), std::string::npos);
}

TEST(ModuleWriters, CommandLinePlayerLoadsWithoutWarnings)
{
    auto dir = std::filesystem::temp_directory_path() / ("music_writers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Six orders over three patterns, so the order count searched for below cannot be confused
    // with the pattern count.
    const std::pair<std::string, std::vector<uint8_t>> files[] = {
        {"small.mtm", write_mtm(small_mtm(8, 4, 3, 6))}, {"small.s3m", write_s3m(small_s3m(8, 4, 3, 6))}};
    for (const auto& [name, bytes] : files) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the player opens it.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        std::string log = (dir / (name + ".log")).string();
        // Both output streams go to the log, since warnings and errors may appear on either.
        std::string command = "openmpt123 --batch --info '" + (dir / name).string() + "' > '" + log + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
        std::string output;
        // Lower-casing lets one search find a word in any capitalisation; the text looked for
        // below must be lower case for the same reason.
        for (char c : read_file(log))
            output += static_cast<char>(std::tolower(c));
        EXPECT_EQ(output.find("warning"), std::string::npos) << output;
        EXPECT_EQ(output.find("error"), std::string::npos) << output;
        EXPECT_NE(output.find("orders.....: 6"), std::string::npos) << output;
    }
    std::filesystem::remove_all(dir);
}
