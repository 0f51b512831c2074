#include "runtime/show.h"

#include "platform/clock.h"
#include "toolkit/fli.h"
#include "toolkit/graphics.h"

#include <algorithm>

// Plays the animation once through into the current target. Each frame stays on show for the delay the
// file's speed field asks for (at least 1 ms), so the animation runs at its intended pace however fast
// frames decode. A missing file or a frame that cannot be decoded ends playback early.
void play_animation(const char* name)
{
    if (open_fli(name) == FLI_OK) {
        const uint32_t delay_ms = std::max<uint32_t>(1, fli_frame_delay_ms());
        for (;;) {
            const int result = next_fli_frame();
            if (result != FLI_OK && result != FLI_RING_FRAME)
                break;
            clock_sleep_ms(delay_ms);
            if (result == FLI_RING_FRAME)
                break;
        }
    }
    clear_target(0);
    close_fli();
}
