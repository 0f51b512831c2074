/*
 * Scans the mode table once, in order, remembering a fallback while it looks for a better refresh
 * rate.
 */
#include "vktbase/svga_modes.h"

std::optional<SvgaMode> choose_svga_mode(std::span<const SvgaMode> table, int width, int height)
{
    std::optional<SvgaMode> chosen;
    for (const SvgaMode& mode : table) {
        if (mode.bits_per_pixel != SVGA_BITS_PER_PIXEL || mode.width != width || mode.height != height)
            continue;
        if (mode.refresh_hz == PREFERRED_REFRESH || mode.refresh_hz == ANY_REFRESH)
            return mode;
        // Later sizes that match don't replace it, so table order decides.
        if (!chosen)
            chosen = mode;
    }
    return chosen;
}
