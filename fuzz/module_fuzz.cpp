// Any bytes as a module file: loaded, and when the library takes it, played for a moment.
#include "platform/clock.h"
#include "platform/music.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& module_path()
{
    // The process id in the name keeps fuzzers running in parallel from overwriting each other's
    // file.
    static const std::string path = "/tmp/kestle-module-fuzz-" + std::to_string(getpid());
    return path;
}

bool start_library()
{
    use_virtual_clock();
    uint8_t channels = 2, sample_size = SAMPLE_SIZE_16_BIT, rate = RATE_44_KHZ;
    uint32_t buffer_size = 4096;
    INITDSMI(&channels, &sample_size, &rate, 1, 1, 0, DRIVER_DART, &buffer_size, 1);
    SdiFunction start = nullptr;
    DDSACCESSFUNCTION("SDIStartOutput", &start);
    // The lookup by name yields a generic function pointer, so it is cast back to its real
    // signature before the call; a result of 0 counts as started.
    return reinterpret_cast<SdiStartOutputFunction>(start)() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initialiser runs start_library once per process, on the first input; later
    // inputs reuse that set-up.
    static const bool started = start_library();
    (void)started;
    if (FILE* file = std::fopen(module_path().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    MusicModule* module = nullptr;
    // Any result but 0 skips playback and goes straight to removing the file.
    if (AMPLOADMODULE(module_path().c_str(), 0, &module) == 0) {
        CDISETUPCHANNELS(0, module->channel_count);
        AMPPLAYMODULE(module, 1);
        clock_sleep_ms(50);
        music_position();
        AMPFREEMODULE(module);
    }
    std::remove(module_path().c_str());
    return 0;
}
