// Any bytes as a GIF picture.
#include "formats/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Palette palette{};
    free_block(decode_gif({data, size}, palette));
    return 0;
}
