// kestle-avsync record-sound: records the sound server's default source (the null sink's monitor in the
// rig) as raw 16-bit stereo at 44.1 kHz, and beside it when each stretch of samples was captured on the
// wall clock (the clock of the screen capture's timestamps): when each block arrived, so that picture and sound can be placed on
// one time line.
#include "tools/avsync/record_sound.h"

#include <pulse/simple.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
constexpr int READ_FRAMES = RATE / 100;  // 10 ms a read

double wall_seconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int record_sound(const std::string& sound_path, const std::string& stamps_path, double seconds)
{
    pa_sample_spec sample_format{PA_SAMPLE_S16LE, RATE, CHANNELS};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = READ_FRAMES * CHANNELS * 2;
    int error = 0;
    pa_simple* source = pa_simple_new(nullptr, "kestle-avsync", PA_STREAM_RECORD, nullptr, "capture", &sample_format, nullptr,
                                      &attributes, &error);
    if (source == nullptr) {
        std::fprintf(stderr, "kestle-avsync: no sound server to record from\n");
        return 1;
    }
    std::ofstream sound(sound_path, std::ios::binary);
    std::ofstream stamps(stamps_path);
    stamps.precision(6);
    std::vector<int16_t> block(static_cast<size_t>(READ_FRAMES) * CHANNELS);
    const long total = static_cast<long>(seconds * RATE);
    for (long frames = 0; frames < total; frames += READ_FRAMES) {
        if (pa_simple_read(source, block.data(), block.size() * sizeof(int16_t), &error) < 0)
            break;
        // A block arrives as soon as the sink has played it, or later when this reader was late. (The
        // server's latency figure is no help here: a null sink reports the latency it was configured
        // for, not when it played.)
        const double now = wall_seconds();
        sound.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
        stamps << std::fixed << frames + READ_FRAMES << ' ' << now << '\n';
    }
    pa_simple_free(source);
    return 0;
}
