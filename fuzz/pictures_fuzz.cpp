// Any bytes as a PCX picture, a CEL picture and a palette file.
#include "formats/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    Palette palette{};
    free_block(decode_pcx(bytes, palette));
    free_block(decode_cel(bytes, palette));
    decode_palette(bytes, palette);
    return 0;
}
