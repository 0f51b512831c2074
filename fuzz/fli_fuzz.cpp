// Any bytes as an FLI/FLC animation, played into a 320 x 200 target for two passes or until it fails.
#include "toolkit/fli.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BlockPtr screen(new_block(320, 200));
    set_palette_hook([](int start, int end, const Palette& palette) {
        volatile uint8_t touch = palette[static_cast<size_t>(start * 3)] ^ palette[static_cast<size_t>(end * 3 + 2)];
        (void)touch;
    });
    set_draw_target(screen.get());
    if (open_fli_bytes({data, size}) == FLI_OK) {
        int passes = 0;
        for (int frame = 0; frame < 400 && passes < 2; ++frame) {
            int result = next_fli_frame();
            if (result == FLI_RING_FRAME)
                ++passes;
            else if (result != FLI_OK)
                break;
        }
    }
    close_fli();
    reset_draw_target();
    return 0;
}
