// Any bytes as a PCX picture, a CEL picture and a palette file.
#include "formats/pictures.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_input_file("picture", data, size);
    Palette palette{};
    free_block(load_pcx(path.c_str(), palette));
    free_block(load_cel(path.c_str(), palette));
    load_palette_file(path.c_str(), palette);
    return 0;
}
