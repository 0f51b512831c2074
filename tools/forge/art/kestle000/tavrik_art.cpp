// "tavrik.fli", the opening animation: the group's emblem in gold flies together out of a star field,
// turns once about its upright axis and fades out; drawn frame by frame by the show's own 3D engine.
#include <cmath>

#include "platform/show_constants.h"
#include "tools/forge/art/kestle000/emblem.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/noise.h"
#include "tools/forge/art/kit/preview.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/forge.h"
#include "tools/writers/fli_writer.h"
#include "tools/writers/library_writer.h"

namespace forge {
namespace {

constexpr int FRAMES = 72;       // at 1/14 s each: about five seconds
constexpr int ASSEMBLED = 40;    // the pieces have arrived
constexpr int TURN_END = 62;     // the whole emblem has turned once
constexpr int FADE_START = 58;
constexpr int STARS = 70;        // entries 70..73: stars, dim to bright

Palette animation_palette()
{
    Palette palette{};
    put_ramp(palette, 0, 65,
             {rgb8(0, 0, 0), rgb8(40, 16, 4), rgb8(120, 60, 10), rgb8(210, 140, 30), rgb8(250, 210, 100),
              rgb8(255, 250, 220)});
    put_ramp(palette, STARS, 4, {rgb8(50, 55, 90), rgb8(220, 225, 255)});
    return palette;
}

Picture star_field()
{
    Picture stars(SCREEN_WIDTH, SCREEN_HEIGHT);
    Random random(801);
    for (int i = 0; i < 220; ++i) {
        int x = random.below(SCREEN_WIDTH), y = random.below(SCREEN_HEIGHT), level = random.below(4);
        stars.at(x, y) = static_cast<uint8_t>(STARS + level);
        if (level == 3 && x > 0 && x < SCREEN_WIDTH - 1 && y > 0 && y < SCREEN_HEIGHT - 1) {
            stars.at(x - 1, y) = stars.at(x + 1, y) = stars.at(x, y - 1) = stars.at(x, y + 1) = STARS + 1;
        }
    }
    return stars;
}

float ease_out(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

Picture draw_frame(const std::vector<uint8_t>& scene, const Picture& stars, const Palette& palette, int frame)
{
    EngineStage stage(scene);
    float arrive = ease_out(std::min(1.0f, frame / float(ASSEMBLED)));
    float turn = frame <= ASSEMBLED ? 0 : 360 * smoothstep(float(ASSEMBLED), float(TURN_END), float(frame));
    // Where each piece comes from: far behind the emblem and out along its spike.
    const V3 from[4] = {{-520, 1400, 380}, {520, 1400, 380}, {520, 1400, -420}, {-520, 1400, -420}};
    for (int i = 0; i < stage.object_count(); ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_FLAT);
        stage.move(i, {0, 0, -EMBLEM_FALL});
        stage.spin(i, 0, 0, EMBLEM_TURN);
        stage.spin(i, 0, 0, (1 - arrive) * (i % 2 ? 480.0f : -480.0f));
        stage.move(i, from[i] * (1 - arrive));
        Object3D& o = stage.object(i);
        rotate_object(o, stage.vertices(), 0, 0, turn, 0, 0, EMBLEM_CAMERA.target.z);
    }
    ViewCamera camera = stage.loaded_camera();
    camera.target.z += 20;  // the emblem in the middle of the screen
    Picture picture = stage.draw(camera, camera.position, palette, &stars);
    return picture;
}

void make_animation(const std::filesystem::path& outdir)
{
    std::vector<uint8_t> scene = encode_scene(emblem_pieces(), EMBLEM_CAMERA);
    Palette palette = animation_palette();
    Picture stars = star_field();
    FliAnimation animation;
    animation.format = FliFormat::fli;
    animation.delay_ms = 70;  // 5/70 s in the header's speed field
    std::vector<PreviewTile> previews;
    for (int frame = 0; frame < FRAMES; ++frame) {
        Picture picture = draw_frame(scene, stars, palette, frame);
        Palette shown = palette;
        if (frame >= FADE_START) {
            float keep = 1 - (frame - FADE_START + 1) / float(FRAMES - FADE_START);
            for (uint8_t& c : shown)
                c = static_cast<uint8_t>(std::lround(c * keep));
        }
        animation.frames.push_back({picture.pixels, shown});
        if (frame % 12 == 6)
            previews.push_back({"frame " + std::to_string(frame), to_rgb(picture, shown)});
    }
    write_file(outdir / "tavrik.fli", encode_fli(animation));
    save_contact_sheet(outdir / "preview" / "tavrik.fli.png", previews);
}

const Registration animation("tavrik.fli", 40, make_animation);

}  // namespace
}  // namespace forge
