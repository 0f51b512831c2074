// The cloning scene, the last of the planet-scan part: a Gouraud-shaded figure is built up face by face,
// one face a tick, under "Cloning Structure", while the camera, which carries the light, swings around it.
// On the music's cue the screen turns black with "Mission Complete....", and after about three seconds
// the picture and the music fade out together.
#pragma once

#include <cstdint>

#include "toolkit/palette.h"

constexpr float CLONE_LIGHT_SCALE = 254.0f;  // lit colours 0..254; 255 is the caption colour
constexpr uint8_t CLONE_CAPTION_COLOUR = 255;
constexpr int CLONE_WAIT_TICKS = 200;
constexpr int CLONE_FADE_TICKS = 64;

// A dark-to-light copper-grey ramp whose top thirty colours rise into a highlight; colour 0 black, 255 the
// captions' green.
void build_clone_palette(Palette& palette);

// The scene: set-up, the growing figure until the music's cue, the ending and the fade-out.
void run_clone_scene();
void set_up_clone_scene();
// The per-frame updater: the camera and the light from stage_ticks; the same with the ticks taken and the
// song position read by the caller.
void update_clone_scene();
void advance_clone_scene(int ticks, int song);
// One frame: the first faces of the figure (as many as ticks have passed), the caption, to the screen.
void clone_frame();
// The number of faces a frame draws: one per tick so far, at most the faces in the draw list.
int32_t clone_face_limit(int32_t ticks, int32_t faces_listed);
// The driver's volume (0..100) after n ticks of the fade: 4n lower on the 255 scale, not below 0, and
// unchanged once below 4 there.
int faded_volume(int volume, int n);
// One pass of the fade-out with n ticks: the volume down by 4n on the 255 scale (unless already below 4)
// and n fade steps of the palette, which is then shown.
void clone_fade_step(int n, Palette& palette);
// "Mission Complete....", the 200-tick wait and the 64-tick fade of picture and volume.
void end_clone_scene();
