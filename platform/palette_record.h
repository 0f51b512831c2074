// The palette as every layer passes it: 256 entries of (red, green, blue), 6-bit components 0..63, in
// entry order, 768 bytes. It lives at the bottom so that the presentation can take the toolkit's
// palettes without the platform depending on the toolkit.
#pragma once

#include <array>
#include <cstdint>

using Palette = std::array<uint8_t, 768>;
