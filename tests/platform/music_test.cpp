#include "platform/music.h"

#include "platform/clock.h"
#include "platform/music_output.h"
#include "tests/support/tiny_module_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Orders 0-3 play patterns 0, 2, 1, 2; pattern 2 breaks at row 31. So the order position differs from
// the pattern number, and rows jump from 31 of one order to 0 of the next. 23.04 s at speed 6, tempo 125.
TinySong song_with_a_break()
{
    TinySong song = tiny_song(4);
    song.orders = {0, 2, 1, 2};
    song.patterns.push_back({TinyCell{0, 1, 40, 1}, TinyCell{31, 0, 0, 0, TinyEffect::pattern_break, 0}});
    return song;
}

constexpr uint64_t SONG_MS = 23'040;

struct Format {
    uint8_t channels = 2;
    uint8_t sample_size = SAMPLE_SIZE_16_BIT;
    uint8_t rate = RATE_44_KHZ;
    uint32_t buffer_size = 4096;
};

uint8_t init(uint8_t driver, Format& format)
{
    return INITDSMI(&format.channels, &format.sample_size, &format.rate, 1, 1, 0, driver, &format.buffer_size, 1);
}

int start_output()
{
    SdiFunction function = nullptr;
    EXPECT_EQ(DDSACCESSFUNCTION("SDIStartOutput", &function), 0);
    return reinterpret_cast<SdiStartOutputFunction>(function)();
}

void set_volume(int volume)
{
    SdiFunction function = nullptr;
    DDSACCESSFUNCTION("SDISetVolume", &function);
    reinterpret_cast<SdiSetVolumeFunction>(function)(volume);
}

int get_volume()
{
    SdiFunction function = nullptr;
    DDSACCESSFUNCTION("SDIGetVolume", &function);
    return reinterpret_cast<SdiGetVolumeFunction>(function)();
}

// The sound library under the virtual clock, with DART, output started and a module file at hand.
struct VirtualMusic : testing::Test {
    TinyTempDir dir;
    std::string s3m = dir.write("tiny.s3m", write_tiny_s3m(song_with_a_break()));
    std::string mtm = dir.write("tiny.mtm", write_tiny_mtm(song_with_a_break()));
    MusicModule* module = nullptr;
    std::vector<int16_t> heard;

    void SetUp() override
    {
        use_virtual_clock();
        Format format;
        ASSERT_EQ(init(DRIVER_DART, format), 0);
        set_music_sink([this](std::span<const int16_t> samples, int, int) {
            heard.insert(heard.end(), samples.begin(), samples.end());
        });
        ASSERT_EQ(start_output(), 0);
    }
    void TearDown() override
    {
        CLOSEDSMI();
        AMPFREEMODULE(module);
        set_music_sink(nullptr);
        set_volume(100);
        set_virtual_output_latency_ms(0);
        use_real_clock();
    }
    void play(const std::string& file, int options)
    {
        ASSERT_EQ(AMPLOADMODULE(file.c_str(), 0, &module), 0);
        CDISETUPCHANNELS(0, module->channel_count);
        AMPPLAYMODULE(module, options);
    }
    // (Polls that find nothing new move virtual time too: a time already passed is no sleep.)
    void sleep_until(uint64_t ms)
    {
        if (ms > clock_now_ms())
            clock_sleep_ms(static_cast<uint32_t>(ms - clock_now_ms()));
    }
};

// libopenmpt's own position after rendering the frames of `ms` milliseconds at 44.1 kHz in one go.
MusicPosition reference_position(const std::string& file, uint64_t ms)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt::module reference(bytes);
    reference.ctl_set_text("play.at_end", "stop");
    std::vector<int16_t> scratch(2 * 44100);
    size_t frames = ms * 44100 / 1000;
    while (frames > 0) {
        size_t n = std::min<size_t>(frames, 44100);
        if (reference.read_interleaved_stereo(44100, n, scratch.data()) < n)
            return {};
        frames -= n;
    }
    return {reference.get_current_order(), reference.get_current_row()};
}

TEST_F(VirtualMusic, PositionFollowsTheDecoderInLockstepWithVirtualTime)
{
    for (const std::string* file : {&s3m, &mtm}) {
        play(*file, 0);
        uint64_t start = clock_now_ms();
        // Irregular steps, with checks at the row and order edges: 120 ms rows, orders of 7.68 s or 3.84 s.
        for (uint64_t at : {0, 1, 119, 120, 121, 500, 7679, 7681, 11'519, 11'521, 15'000, 19'200, 23'039, 23'041}) {
            sleep_until(start + at);
            MusicPosition expected = reference_position(*file, at);
            MusicPosition got = music_position();
            EXPECT_EQ(got.order, expected.order) << *file << " at " << at;
            EXPECT_EQ(got.row, expected.row) << *file << " at " << at;
        }
        AMPFREEMODULE(module);
        module = nullptr;
    }
}

TEST_F(VirtualMusic, OrderPositionIsNotThePatternNumberAndRowsFollowTheBreak)
{
    play(s3m, 0);
    sleep_until(7'680 + 31 * 120 + 60);  // order 1 plays pattern 2, row 31 holds the break
    EXPECT_EQ(AMPGETPATTERN(), 1);
    EXPECT_EQ(AMPGETROW(), 31);
    sleep_until(7'680 + 32 * 120 + 60);
    EXPECT_EQ(AMPGETPATTERN(), 2);
    EXPECT_EQ(AMPGETROW(), 0);
}

TEST_F(VirtualMusic, WithoutTheLoopBitTheSongStopsAtItsEnd)
{
    EXPECT_EQ(AMPGETPATTERN(), -1);
    EXPECT_EQ(AMPGETROW(), -1);
    play(s3m, 0);
    EXPECT_EQ(music_position().order, 0);
    sleep_until(SONG_MS + 500);
    EXPECT_EQ(AMPGETPATTERN(), -1);
    EXPECT_EQ(AMPGETROW(), -1);
    // The output goes on, silent.
    size_t after_end = heard.size();
    clock_sleep_ms(100);
    EXPECT_EQ(heard.size() - after_end, 2u * 4410);
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<ptrdiff_t>(after_end), heard.end(),
                            [](int16_t s) { return s == 0; }));
}

TEST_F(VirtualMusic, OnlyTheShowsPollsMoveVirtualTime)
{
    play(s3m, 0);
    clock_sleep_ms(100);
    heard_music_position();
    heard_music_position();
    EXPECT_EQ(clock_now_ms(), 100u);
    AMPGETROW();
    AMPGETROW();  // the same answer again: a busy wait, 1 ms passes
    EXPECT_EQ(clock_now_ms(), 101u);
}

TEST_F(VirtualMusic, WithTheLoopBitTheSongStartsAgainAtItsFirstOrder)
{
    play(s3m, 1);
    sleep_until(SONG_MS + 1'000);
    EXPECT_EQ(AMPGETPATTERN(), 0);
    EXPECT_EQ(AMPGETROW(), 8);  // 1000 ms into the second pass: row 8 (960-1080 ms)
    sleep_until(2 * SONG_MS + 7'700);
    EXPECT_EQ(AMPGETPATTERN(), 1);
}

TEST_F(VirtualMusic, PausedMusicHoldsItsPlaceAndGoesOnFromIt)
{
    play(s3m, 0);
    sleep_until(1'000);
    MusicPosition before = music_position();
    AMPPAUSEMODULE();
    size_t at_pause = heard.size();
    clock_sleep_ms(5'000);
    EXPECT_EQ(music_position().row, before.row);
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<ptrdiff_t>(at_pause), heard.end(),
                            [](int16_t s) { return s == 0; }));
    AMPRESUMEMODULE();
    clock_sleep_ms(1'000);
    // 2000 ms of music played in all.
    EXPECT_EQ(music_position().row, reference_position(s3m, 2'000).row);
}

// A real device holds several buffers of music ahead of what is heard. A module that starts is reported
// at its start at once, and never the module still heard from the buffers; from then on its position is
// the one heard, the latency behind the one rendered.
TEST_F(VirtualMusic, AModuleStartIsReportedAtOnceThoughThePreviousOneIsStillHeard)
{
    struct Case {
        const char* name;
        int latency_ms;
        bool stop_first;  // the show's part drivers stop the previous module before they start theirs
    };
    for (const Case& c : {Case{"no latency", 0, true}, Case{"8 buffers of 1024 frames", 186, true},
                          Case{"16 buffers, no stop", 372, false}, Case{"16 buffers of 1024 frames", 372, true}}) {
        SCOPED_TRACE(c.name);
        set_virtual_output_latency_ms(c.latency_ms);
        clock_sleep_ms(10);  // the output runs: what it holds ahead is rendered
        MusicModule* previous = nullptr;
        ASSERT_EQ(AMPLOADMODULE(s3m.c_str(), 0, &previous), 0);
        AMPPLAYMODULE(previous, 0);
        uint64_t start = clock_now_ms();
        sleep_until(start + 15'060 + static_cast<uint64_t>(c.latency_ms));
        MusicPosition late = music_position();
        ASSERT_EQ(late.order, reference_position(s3m, 15'060).order) << "heard the latency behind";
        ASSERT_EQ(late.row, reference_position(s3m, 15'060).row);
        ASSERT_GE(late.order, 2);

        if (c.stop_first) {
            AMPSTOPMODULE();
            EXPECT_EQ(music_position().order, -1) << "stopped: nothing plays from now on";
        }
        MusicModule* next = nullptr;
        ASSERT_EQ(AMPLOADMODULE(mtm.c_str(), 0, &next), 0);
        AMPPLAYMODULE(next, 0);
        start = clock_now_ms();
        EXPECT_EQ(AMPGETPATTERN(), 0) << "the new module's start, at once";
        EXPECT_EQ(AMPGETROW(), 0);
        // Millisecond by millisecond through the previous module's last buffers and well into the new one.
        int last = 0;
        for (uint64_t at = 1; at <= 2'000 + static_cast<uint64_t>(c.latency_ms); ++at) {
            sleep_until(start + at);
            MusicPosition now = heard_music_position();
            const int position = now.order * 64 + now.row;
            ASSERT_TRUE(position >= last && now.order == 0) << "at " << at << " ms: " << now.order << "/" << now.row;
            last = position;
        }
        MusicPosition expected = reference_position(mtm, 2'000);
        EXPECT_EQ(music_position().row, expected.row) << "heard, the latency behind";
        AMPFREEMODULE(previous);
        AMPFREEMODULE(next);
    }
}

// P during a part's loading: the part then starts its module while the show is paused.
TEST_F(VirtualMusic, APausedPlayerStaysPausedWhenAModuleStarts)
{
    for (bool with_previous : {true, false}) {
        SCOPED_TRACE(with_previous ? "a module playing at the pause" : "none playing at the pause");
        MusicModule* previous = nullptr;
        if (with_previous) {
            ASSERT_EQ(AMPLOADMODULE(s3m.c_str(), 0, &previous), 0);
            AMPPLAYMODULE(previous, 0);
            clock_sleep_ms(3'000);
        }
        AMPPAUSEMODULE();
        AMPSTOPMODULE();
        play(mtm, 0);
        size_t at_start = heard.size();
        clock_sleep_ms(2'000);
        EXPECT_EQ(music_position().order, 0);
        EXPECT_EQ(music_position().row, 0) << "nothing played while paused";
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<ptrdiff_t>(at_start), heard.end(),
                                [](int16_t s) { return s == 0; }));
        AMPRESUMEMODULE();
        clock_sleep_ms(1'000);
        EXPECT_EQ(music_position().row, reference_position(mtm, 1'000).row) << "from its start on resuming";
        AMPFREEMODULE(previous);
        AMPFREEMODULE(module);
        module = nullptr;
    }
}

TEST_F(VirtualMusic, VolumeScalesTheOutput)
{
    play(s3m, 0);
    clock_sleep_ms(500);
    std::vector<int16_t> full = heard;
    ASSERT_TRUE(std::any_of(full.begin(), full.end(), [](int16_t s) { return s != 0; }));

    AMPPLAYMODULE(module, 0);  // again from the start, at half volume
    heard.clear();
    set_volume(50);
    EXPECT_EQ(get_volume(), 50);
    clock_sleep_ms(500);
    ASSERT_EQ(heard.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i)
        ASSERT_EQ(heard[i], full[i] * 50 / 100) << i;

    set_volume(150);
    EXPECT_EQ(get_volume(), 100);
    set_volume(-5);
    EXPECT_EQ(get_volume(), 0);
    heard.clear();
    clock_sleep_ms(200);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(VirtualMusic, TwoRunsGiveTheSameSoundAndPositions)
{
    auto run = [&] {
        use_virtual_clock();
        CLOSEDSMI();
        Format format;
        init(DRIVER_DART, format);
        start_output();
        heard.clear();
        play(s3m, 1);
        std::vector<int> positions;
        for (int step = 0; step < 400; ++step) {
            clock_sleep_ms(static_cast<uint32_t>(1 + step * 7 % 31));
            positions.push_back(AMPGETPATTERN() * 64 + AMPGETROW());
        }
        AMPFREEMODULE(module);
        module = nullptr;
        return std::make_pair(heard, positions);
    };
    auto first = run();
    auto second = run();
    EXPECT_EQ(first.second, second.second);
    EXPECT_TRUE(first.first == second.first);
    EXPECT_GT(first.second.back(), 40);  // the song moved on
}

TEST_F(VirtualMusic, AFailedLoadLeavesTheModuleAndThePlayerAlone)
{
    std::vector<uint8_t> good = write_tiny_s3m(song_with_a_break());
    std::vector<uint8_t> good_mtm = write_tiny_mtm(song_with_a_break());
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        int code;
    };
    const Case cases[] = {
        {"empty.s3m", {}, MODULE_FORMAT_ERROR},
        {"text.s3m", std::vector<uint8_t>(500, 'x'), MODULE_FORMAT_ERROR},
        {"header-only.s3m", {good.begin(), good.begin() + 0x60}, MODULE_FORMAT_ERROR},
        {"cut-in-patterns.s3m", {good.begin(), good.begin() + 300}, MODULE_FORMAT_ERROR},
        {"cut-in-sample.s3m", {good.begin(), good.end() - 10}, MODULE_FORMAT_ERROR},
        {"cut-in-tracks.mtm", {good_mtm.begin(), good_mtm.begin() + 600}, MODULE_FORMAT_ERROR},
        {"cut-in-sample.mtm", {good_mtm.begin(), good_mtm.end() - 10}, MODULE_FORMAT_ERROR},
    };
    play(s3m, 0);
    clock_sleep_ms(1'000);
    for (const Case& c : cases) {
        MusicModule* untouched = module;
        EXPECT_EQ(AMPLOADMODULE(dir.write(c.name, c.bytes).c_str(), 0, &untouched), c.code) << c.name;
        EXPECT_EQ(untouched, module) << c.name;
    }
    MusicModule* untouched = module;
    EXPECT_EQ(AMPLOADMODULE(dir.path("missing.s3m").c_str(), 0, &untouched), MODULE_FILE_ERROR);
    EXPECT_EQ(untouched, module);
    EXPECT_EQ(AMPLOADMODULE(dir.path("").c_str(), 0, &untouched), MODULE_FILE_ERROR);  // a folder
    EXPECT_EQ(music_position().row, reference_position(s3m, 1'000).row);
}

TEST_F(VirtualMusic, CallsInTheWrongStateDoNothing)
{
    AMPSTOPMODULE();
    AMPPAUSEMODULE();
    AMPRESUMEMODULE();
    AMPFREEMODULE(nullptr);
    AMPPLAYMODULE(nullptr, 0);
    EXPECT_EQ(music_position().order, -1);

    Format format;
    EXPECT_EQ(init(DRIVER_DART, format), 1);  // already started
    SdiFunction function = reinterpret_cast<SdiFunction>(&get_volume);
    EXPECT_EQ(DDSACCESSFUNCTION("SDIPlayRandomNoise", &function), 1);
    EXPECT_EQ(function, nullptr);

    // Freeing the playing module stops it first.
    play(s3m, 0);
    clock_sleep_ms(200);
    AMPFREEMODULE(module);
    module = nullptr;
    clock_sleep_ms(200);
    EXPECT_EQ(music_position().order, -1);

    CLOSEDSMI();
    CLOSEDSMI();
    EXPECT_EQ(start_output(), 1);  // not started
    EXPECT_EQ(init(99, format), 1);
}

TEST(MusicDrivers, FormatsWrittenBackByEachDriver)
{
    // DART keeps the requested format; NOSOUND plays whatever it is given, silently.
    use_virtual_clock();
    Format dart;
    ASSERT_EQ(init(DRIVER_DART, dart), 0);
    EXPECT_EQ(dart.channels, 2);
    EXPECT_EQ(dart.sample_size, SAMPLE_SIZE_16_BIT);
    EXPECT_EQ(dart.rate, RATE_44_KHZ);
    CLOSEDSMI();
    Format nosound{1, SAMPLE_SIZE_8_BIT, RATE_11_KHZ, 4096};
    ASSERT_EQ(init(DRIVER_NOSOUND, nosound), 0);
    EXPECT_EQ(nosound.channels, 1);
    EXPECT_EQ(nosound.sample_size, SAMPLE_SIZE_8_BIT);
    EXPECT_EQ(nosound.rate, RATE_11_KHZ);
    CLOSEDSMI();
    use_real_clock();
}

// Waits in real time, up to a generous limit, until the condition holds.
template <class Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 1'000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(MusicDrivers, NosoundPlaysSilentlyInRealTime)
{
    TinyTempDir dir;
    std::string file = dir.write("tiny.s3m", write_tiny_s3m(song_with_a_break()));
    Format format{1, SAMPLE_SIZE_8_BIT, RATE_11_KHZ, 4096};
    ASSERT_EQ(init(DRIVER_NOSOUND, format), 0);
    ASSERT_EQ(start_output(), 0);
    MusicModule* module = nullptr;
    ASSERT_EQ(AMPLOADMODULE(file.c_str(), 0, &module), 0);
    AMPPLAYMODULE(module, 0);
    EXPECT_TRUE(eventually([] { return AMPGETROW() >= 2; }));
    CLOSEDSMI();
    EXPECT_EQ(AMPGETROW(), -1);
    AMPFREEMODULE(module);
}

TEST(MusicDrivers, DartOpensTheAudioDevice)
{
    Format format;
    ASSERT_EQ(init(DRIVER_DART, format), 0);  // SDL's dummy audio driver in the tests
    ASSERT_EQ(start_output(), 0);
    EXPECT_TRUE(eventually([] { return music_output_stats().buffers >= 3; }));
    EXPECT_EQ(music_output_stats().buffer_frames, 1024);
    CLOSEDSMI();
}

// No audio device at all: DART fails, driver 14 falls back to silent output that keeps time.
TEST(MusicDrivers, WithoutAudioDartFailsAndTheDeviceDriverFallsBackToSilence)
{
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    std::string previous = saved != nullptr ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Format format;
    EXPECT_EQ(init(DRIVER_DART, format), 1);
    EXPECT_EQ(INITDSMI(&format.channels, &format.sample_size, &format.rate, 1, 1, 0, DRIVER_DEVICE, nullptr, 1), 0);
    EXPECT_EQ(start_output(), 0);
    EXPECT_TRUE(eventually([] { return music_output_stats().buffers >= 3; }));
    CLOSEDSMI();
    if (saved != nullptr)
        setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// A song of 300 ms rows playing on a device whose output is not started: the test stands in for the
// device and asks for buffers of `buffer_frames` itself. Gives the module, or null on a failure.
MusicModule* play_slow_song_on_a_stand_in_device(TinyTempDir& dir, int buffer_frames)
{
    TinySong slow = song_with_a_break();
    slow.speed = 15;  // rows of 300 ms
    std::string file = dir.write("slow.s3m", write_tiny_s3m(slow));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Format format;
    format.buffer_size = buffer_frames * 4;
    const int started = INITDSMI(&format.channels, &format.sample_size, &format.rate, 1, 1, 0, DRIVER_DEVICE,
                                 &format.buffer_size, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MusicModule* module = nullptr;
    if (started != 0 || AMPLOADMODULE(file.c_str(), 0, &module) != 0)
        return nullptr;
    AMPPLAYMODULE(module, 0);
    return module;
}

// An output that has been handed a second and a half of music ahead is heard that much later: the
// position reported is the one leaving the output, not the one rendered.
TEST(MusicDrivers, ThePositionIsTheOneHeardNotTheOneRendered)
{
    TinyTempDir dir;
    MusicModule* module = play_slow_song_on_a_stand_in_device(dir, 8192);  // buffers of 186 ms
    ASSERT_NE(module, nullptr);
    std::vector<int16_t> buffer(8192 * 2);
    OutputRequest request;
    request.clock = OutputClock::own_crystal;
    for (int i = 0; i < 8; ++i) {
        request.asked_at = std::chrono::steady_clock::now();
        fill_output(buffer.data(), 8192, request);  // 1.49 s rendered: row 4
    }
    EXPECT_EQ(AMPGETROW(), 0);
    EXPECT_TRUE(eventually([] { return AMPGETROW() == 1; }));
    EXPECT_TRUE(eventually([] { return AMPGETROW() == 4; }));  // and no further than what was rendered
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(AMPGETROW(), 4);
    CLOSEDSMI();
    AMPFREEMODULE(module);
}

// SDL's dummy driver waits a buffer's time after each request, so it takes the music more slowly than
// the clock by the time a request takes (some 13 % on a busy machine). The music keeps the clock: it skips
// what such a device falls behind by, so that the song position stays with the ticks.
TEST(MusicDrivers, AnOutputSlowerThanTheClockDoesNotMakeTheMusicLate)
{
    TinyTempDir dir;
    MusicModule* module = play_slow_song_on_a_stand_in_device(dir, 1024);  // buffers of 23.2 ms
    ASSERT_NE(module, nullptr);
    // The test stands in for the device: a buffer every 30 ms instead of every 23.2 ms, for 3.3 s.
    std::vector<int16_t> buffer(1024 * 2);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 110; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(30 * i));
        fill_output(buffer.data(), 1024, OutputRequest{});  // an output with no time of its own
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int row = AMPGETROW();
    // The clock's row, a few buffers either way; a device's pace would give about 2.5 s, row 8.
    EXPECT_GE(row, static_cast<int>((seconds - 0.15) / 0.3)) << "after " << seconds << " s";
    EXPECT_LE(row, static_cast<int>(seconds / 0.3) + 1) << "after " << seconds << " s";
    CLOSEDSMI();
    AMPFREEMODULE(module);
}

// The slow song on a stand-in device, for one test: closed and freed at the end.
struct StandInDevice {
    TinyTempDir dir;
    MusicModule* module;
    std::vector<int16_t> buffer;
    explicit StandInDevice(int buffer_frames)
        : module(play_slow_song_on_a_stand_in_device(dir, buffer_frames)), buffer(static_cast<size_t>(buffer_frames) * 2)
    {
    }
    ~StandInDevice()
    {
        CLOSEDSMI();
        AMPFREEMODULE(module);
    }
};

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime after_seconds(SteadyTime start, double seconds)
{
    return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// A sound server the test stands in for: it plays at its own crystal's rate (a little off the steady
// clock's) from the moment of its first request, keeps `latency_ms` queued, and asks for 1024 frames each
// time its queue drops below that; each request reports the queue.
struct ServerModel {
    double latency_ms;
    double crystal;  // the device's rate over the steady clock's
    SteadyTime start = std::chrono::steady_clock::now();
    uint64_t written = 0;

    double heard_at(double seconds) const { return std::max(0.0, seconds * 44100 * crystal); }
    // Requests up to `seconds`; true while the test should go on.
    void run_until(double seconds, std::vector<int16_t>& buffer)
    {
        const double queue = latency_ms * 44.1;
        while (true) {
            // The moment the queue drops below its length: written - heard = queue.
            const double due = (static_cast<double>(written) - queue) / (44100 * crystal);
            const double at = std::max(due, 0.0);
            if (at > seconds)
                return;
            OutputRequest request;
            request.clock = OutputClock::reports_queue;
            request.queued_frames = static_cast<int64_t>(std::llround(static_cast<double>(written) - heard_at(at)));
            request.asked_at = after_seconds(start, at);
            fill_output(buffer.data(), 1024, request);
            written += 1024;
        }
    }
};

// Through a server that reports its queue, the position heard is the frame leaving the speaker, at any
// length of the server's buffer, and stays on it when the server's crystal runs 0.1 % fast or slow
// against the steady clock (an hour's drift of 3.6 s).
TEST(MusicDrivers, TheHeardPositionCountsTheServersQueueAndFollowsItsCrystal)
{
    struct Case {
        double latency_ms;
        double crystal;
    };
    const Case cases[] = {{20, 1.0}, {100, 1.0}, {300, 1.0}, {200, 1.001}, {200, 0.999}, {20, 1.001}, {300, 0.999}};
    for (const Case& c : cases) {
        SCOPED_TRACE("latency " + std::to_string(c.latency_ms) + " ms, crystal " + std::to_string(c.crystal));
        StandInDevice device(1024);
        ASSERT_NE(device.module, nullptr);
        ServerModel server{c.latency_ms, c.crystal};
        double worst_ms = 0;
        for (double seconds = 1; seconds <= 30; seconds += 0.37) {
            server.run_until(seconds, device.buffer);
            const double heard = static_cast<double>(heard_music_frame(after_seconds(server.start, seconds)));
            worst_ms = std::max(worst_ms, std::abs(heard - server.heard_at(seconds)) / 44.1);
        }
        EXPECT_LT(worst_ms, 3.0);
    }
}

// The catch-up rule holds to the clock only an output that keeps no time of its own: a real device that
// takes its buffers more slowly than the steady clock (its crystal, or the process stalled while its
// buffer played on) is never skipped ahead.
TEST(MusicDrivers, OnlyAnOutputWithoutAClockOfItsOwnIsHeldToTheClock)
{
    struct Case {
        OutputClock clock;
        bool skips;
    };
    for (const Case& c : {Case{OutputClock::none, true}, Case{OutputClock::own_crystal, false},
                          Case{OutputClock::reports_queue, false}}) {
        SCOPED_TRACE(static_cast<int>(c.clock));
        StandInDevice device(1024);
        ASSERT_NE(device.module, nullptr);
        const SteadyTime start = std::chrono::steady_clock::now();
        // A request every 30 ms for buffers of 23.2 ms, for 3 s, then a stall of 400 ms.
        for (int i = 0; i < 100; ++i) {
            OutputRequest request;
            request.clock = c.clock;
            request.queued_frames = c.clock == OutputClock::reports_queue ? 2048 : QUEUE_UNKNOWN;
            request.asked_at = start + std::chrono::milliseconds(30 * i + (i >= 90 ? 400 : 0));
            fill_output(device.buffer.data(), 1024, request);
        }
        const uint64_t rendered = heard_music_frame(start + std::chrono::hours(1));  // all that was rendered
        if (c.skips)
            EXPECT_GT(rendered, 100u * 1024 + 44100 / 2);  // some 3 s of the clock's, not 2.3 s of requests
        else
            EXPECT_EQ(rendered, 100u * 1024);
    }
}

// The polls look ahead by the picture's way to the screen, so that a row's picture is seen when the row
// is heard: 100 ms before a row is heard, the poll already reports it. Under the virtual clock a picture
// is seen when it is drawn, and the recorder's positions stay as they were.
TEST(MusicDrivers, PollsLookAheadByThePicturesWayToTheScreen)
{
    StandInDevice device(1024);  // rows of 300 ms
    ASSERT_NE(device.module, nullptr);
    // 9.85 s into the song now: row 32 is heard, row 33 comes in 50 ms. (A poll can look no further
    // ahead than the server holds: what lies beyond is not yet rendered.)
    ServerModel server{200, 1.0, std::chrono::steady_clock::now() - std::chrono::milliseconds(9850)};
    server.run_until(9.85, device.buffer);
    EXPECT_EQ(heard_music_position().row, 32);
    note_picture_delay(std::chrono::milliseconds(100));
    EXPECT_EQ(heard_music_position().row, 33);
}

TEST_F(VirtualMusic, APicturesWayToTheScreenMovesNothingUnderTheVirtualClock)
{
    play(s3m, 0);
    note_picture_delay(std::chrono::milliseconds(150));
    for (uint64_t ms : {1000, 4321, 9000}) {
        sleep_until(ms);
        const MusicPosition expected = reference_position(s3m, ms);
        const MusicPosition polled = music_position();
        EXPECT_EQ(polled.order, expected.order) << ms;
        EXPECT_EQ(polled.row, expected.row) << ms;
    }
}

// A seek's hand-over: the frame reached under the virtual clock is due at the hand-over's instant, as the
// ticks are, even when the real output comes to play it later: the music skips what it lost.
TEST(MusicDrivers, TheHandOversFrameIsHeardAtTheHandOversInstant)
{
    TinyTempDir dir;
    TinySong slow = song_with_a_break();
    slow.speed = 15;
    const std::string file = dir.write("slow.s3m", write_tiny_s3m(slow));
    use_virtual_clock();
    Format format;
    ASSERT_EQ(init(DRIVER_DART, format), 0);
    ASSERT_EQ(start_output(), 0);
    MusicModule* module = nullptr;
    ASSERT_EQ(AMPLOADMODULE(file.c_str(), 0, &module), 0);
    AMPPLAYMODULE(module, 0);
    clock_sleep_ms(2000);
    const uint64_t reached = heard_music_frame(std::chrono::steady_clock::now());
    EXPECT_EQ(reached, 2000u * 44100 / 1000);

    ASSERT_TRUE(prepare_real_music_output(false));  // silent output, in standby
    const SteadyTime handed_over = hand_over_to_real_clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the output comes to it late
    ASSERT_TRUE(move_music_to_real_output(false, handed_over));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const SteadyTime now = std::chrono::steady_clock::now();
    const double due = static_cast<double>(reached) + std::chrono::duration<double>(now - handed_over).count() * 44100;
    const double heard = static_cast<double>(heard_music_frame(now));
    EXPECT_NEAR(heard, due, 44100 * 0.03);  // within a silent output's buffer and a scheduler's wake-up
    CLOSEDSMI();
    AMPFREEMODULE(module);
    use_real_clock();
}

}  // namespace
