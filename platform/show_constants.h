// The constants that every layer of the show shares, from the platform stand-ins up to the forge.
#pragma once

// The screen: 320 x 200 pixels, one byte (a palette index) each, rows top to bottom, in both programs,
// the recorder and the web page.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// π as the show's angle tables, cameras, star field and forged art were computed with it: 3.1415, four
// digits, not 3.14159…. Every picture that turns depends on these digits, so they stay; where the show
// converts with the exact value it says so with std::numbers::pi. SHOW_PI_F is the same four digits as a
// float, for the sums that were made in single precision.
constexpr double SHOW_PI = 3.1415;
constexpr float SHOW_PI_F = 3.1415f;
// The π of the two 1280-step angle tables (the opening's voxel flight and the planet fly-by), a nearer
// guess than SHOW_PI but still not the true value; both tables must keep it to stay identical.
constexpr double ANGLE_TABLE_PI = 3.14153254234216;
