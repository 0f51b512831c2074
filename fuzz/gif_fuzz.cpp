// Any bytes as a GIF picture.
#include "formats/gif.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_input_file("gif", data, size);
    Palette palette{};
    free_block(load_gif(path.c_str(), palette));
    return 0;
}
