// "kestle.003": the road part's members on one palette ("gull.gif", "road.spr" and "seagull.spr" carry
// the same colour table), with previews of the ground, its map, the bird from its camera and the credits
// set in their font.
#include "tools/forge/art/kestle003/road_art.h"

#include <cmath>
#include <stdexcept>

#include "parts/road_credits.h"
#include "platform/show_constants.h"
#include "tools/forge/art/kit/engine_view.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/art/kit/scene_art.h"
#include "tools/writers/texcoord_writer.h"
#include "tools/writers/vmp_writer.h"

namespace forge {
namespace {

constexpr uint16_t SPRITE_VERSION = 5;  // numbered from 0
// Each pair of credits lines gets a band this many rows high in the preview.
constexpr int CREDITS_H = 100;
// The font's glyphs are 38 rows high, so the upper line covers rows 5 to 42 of its band and the
// lower one rows 45 to 82. Both must stay inside CREDITS_H, because credits_preview clips glyphs
// in x but not in y.
constexpr int UPPER_Y = 5, LOWER_Y = 45;

// Three separate ranges are filled: the font in 1 to 23, the gull in 24 to 55 and the ground in 56
// to 255. Entry 0 keeps its zero value, which the font uses for transparent pixels.
Palette road_palette(const RgbImage& ground, const RgbImage& gull)
{
    Palette palette{};
    put_font_colours(palette);
    PaletteSource gull_source[] = {{&gull, nullptr, 1.0f}};
    design_palette(gull_source, palette, GULL_FIRST_ENTRY, GULL_ENTRIES);
    const RgbImage small = downsample(ground, 2);
    PaletteSource ground_source[] = {{&small, nullptr, 1.0f}};
    design_palette(ground_source, palette, GROUND_FIRST_ENTRY, GROUND_ENTRIES);
    return palette;
}

// "gull.txt": per face u of the three corners, then v, one byte each.
std::vector<uint8_t> encode_gull_uv(const std::vector<FaceUv>& faces)
{
    // Each face adds six bytes. Coordinates must round to 0..255, since the cast keeps only the
    // low byte: 255.5 would round to 256 and be stored as 0.
    std::vector<uint8_t> bytes;
    for (const FaceUv& face : faces) {
        for (float u : face.u)
            bytes.push_back(static_cast<uint8_t>(std::lround(u)));
        for (float v : face.v)
            bytes.push_back(static_cast<uint8_t>(std::lround(v)));
    }
    return bytes;
}

// Sums the glyph widths, which are also the advances. A character without a glyph throws, so
// callers may dereference the font's entries for a text measured here. An empty text gives 0.
int text_width(const std::vector<std::optional<SpriteImage>>& font, const char* text)
{
    int width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Through unsigned char, a code above 127 becomes a large index that the size check
        // catches, not a negative one.
        const auto code = static_cast<unsigned char>(*c);
        if (code >= font.size() || !font[code])
            throw std::runtime_error(std::string("seagull.spr: no glyph for '") + *c + "' in \"" + text + "\"");
        width += font[code]->width;
    }
    return width;
}

// The credits pairs first..last as the part sets them, over a strip of the ground's sea and fields.
RgbImage credits_preview(const std::vector<std::optional<SpriteImage>>& font, const Palette& palette,
                         const RgbImage& backdrop, int first, int last)
{
    RgbImage image(SCREEN_WIDTH, CREDITS_H * (last - first + 1));
    // The steps of 3 and 5 squeeze a wide stretch of ground into the strip: row 0 reads texture
    // row 300 among the fields, row 54 reads row 570 on the road's centre, row 100 reads row 800
    // in the open sea.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            image.at(x, y) = backdrop.at((x * 3) % backdrop.width, (y * 5 + 300) % backdrop.height);
    for (int pair = first; pair <= last; ++pair)
        for (int line = 0; line < 2; ++line) {
            const char* text = credits_text[static_cast<size_t>(pair * 2 + line)];
            // Measuring comes first because it throws on a missing glyph, which the drawing loop
            // below does not test for.
            int x = SCREEN_WIDTH / 2 - text_width(font, text) / 2;
            // With first at 5, the lower line of pair 7 starts at 2 * 100 + 45 = 245.
            const int y = (pair - first) * CREDITS_H + (line == 0 ? UPPER_Y : LOWER_Y);
            for (const char* c = text; *c != '\0'; ++c) {
                const SpriteImage& glyph = *font[static_cast<unsigned char>(*c)];
                for (int gy = 0; gy < glyph.height; ++gy)
                    for (int gx = 0; gx < glyph.width; ++gx) {
                        const uint8_t index = glyph.pixels[static_cast<size_t>(gy) * glyph.width + gx];
                        if (index != 0 && x + gx >= 0 && x + gx < SCREEN_WIDTH)
                            image.at(x + gx, y + gy) = entry_colour(palette, index);
                    }
                x += glyph.width;
            }
        }
    return image;
}

RgbImage map_preview(const GroundTiles& tiles)
{
    constexpr int SCALE = 8;
    RgbImage image(GROUND_CELLS * SCALE, GROUND_CELLS * SCALE);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Pixel (20, 9) lies in column 2 of row 1, so it shows map entry 34. Tile numbers stay
            // within 255 because cut_ground refuses more than 256 tiles; equal colours mean the
            // same tile, from blue for 0 to yellow for 255.
            const float level = tiles.map[static_cast<size_t>(y / SCALE) * GROUND_CELLS + x / SCALE] / 255.0f;
            image.at(x, y) = (x % SCALE == 0 || y % SCALE == 0) ? Rgb{0.1f, 0.1f, 0.1f} : Rgb{level, level * 0.8f + 0.2f, 1 - level};
        }
    return image;
}

Picture bird_preview(const std::vector<uint8_t>& scene, const Picture& gull, const GullArt& art, const Picture& backdrop)
{
    EngineStage stage(scene);
    stage.set_texture_picture(0, gull);
    std::vector<TexcoordRecord> records;
    // Rounded the same way as in encode_gull_uv, so the preview shows the coordinates that
    // "gull.txt" stores.
    for (const FaceUv& f : art.uv)
        records.push_back({{static_cast<int32_t>(std::lround(f.u[0])), static_cast<int32_t>(std::lround(f.u[1])),
                            static_cast<int32_t>(std::lround(f.u[2]))},
                           {static_cast<int32_t>(std::lround(f.v[0])), static_cast<int32_t>(std::lround(f.v[1])),
                            static_cast<int32_t>(std::lround(f.v[2]))}});
    stage.load_texcoords(encode_face_texcoords(records), 0);
    for (int i = 0; i < stage.object_count(); ++i) {
        set_object_colour(i, 0);
        set_object_fill_mode(i, FILL_TEXTURE);
    }
    // Wings raised, as at the top of a beat.
    stage.spin(1, 0, 14, 0);
    // The two halves get equal and opposite turns, which keeps the wings symmetrical.
    stage.spin(0, 0, -14, 0);
    const ViewCamera camera = stage.loaded_camera();
    return stage.draw(camera, camera.position, gull.palette, &backdrop);
}

SceneArt make_road_library()
{
    SceneArt art;
    const RgbImage ground_rgb = paint_ground();
    GullArt gull_art = make_gull();
    // The palette comes first, as everything below is indexed against it.
    const Palette palette = road_palette(ground_rgb, gull_art.texture);

    Picture ground = quantise(ground_rgb, palette, GROUND_FIRST_ENTRY, 255, 0.0f);
    ground.palette = palette;
    // A tile's position in the list is its number in the map, so "road.spr" and "road.vmp" must
    // come from the same cut.
    GroundTiles tiles = cut_ground(ground);
    art.add("road.spr", encode_sprite_file(SPRITE_VERSION, palette, tiles.tiles));
    TileMap map{GROUND_CELLS, GROUND_CELLS, tiles.map, {}, {}};
    art.add("road.vmp", encode_tile_map(map));
    art.preview("ground", downsample(to_rgb(ground), 2));
    art.preview("road.vmp", map_preview(tiles));

    Picture gull = quantise(gull_art.texture, palette, GULL_FIRST_ENTRY, GULL_FIRST_ENTRY + GULL_ENTRIES - 1, 0.3f);
    // bird_preview draws with the gull's own palette, so it has to be set before that call.
    gull.palette = palette;
    art.add_gif("gull.gif", gull);
    std::vector<uint8_t> scene = encode_scene(gull_art.halves, gull_art.camera, gull_art.pivots);
    Picture backdrop(SCREEN_WIDTH, SCREEN_HEIGHT);
    backdrop.palette = palette;
    // Indices are copied straight across because both pictures share the palette. Row 100 reads
    // texture row 570, the road's centre.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            backdrop.at(x, y) = ground.at((x * 2 + 300) % GROUND_TEXELS, (y / 2 + 520) % GROUND_TEXELS);
    // The preview needs the scene's bytes, so it runs before the next line moves them away.
    art.preview("bird4.3ds", to_rgb(bird_preview(scene, gull, gull_art, backdrop)));
    art.add("bird4.3ds", std::move(scene));
    art.add("gull.txt", encode_gull_uv(gull_art.uv));

    const std::vector<std::optional<SpriteImage>> font = make_credits_font(palette);
    art.add("seagull.spr", encode_sprite_file(SPRITE_VERSION, palette, font));
    const RgbImage backdrop_rgb = to_rgb(ground);
    for (int first = 0; first < CREDITS_LINES / 2; first += 5)
        art.preview("credits " + std::to_string(first + 1) + "-" + std::to_string(first + 5),
                    credits_preview(font, palette, backdrop_rgb, first, first + 4));
    // A line exactly as wide as the screen passes; a wider one stops the whole library, since art
    // is returned only after this loop.
    for (const char* line : credits_text)
        if (text_width(font, line) > SCREEN_WIDTH)
            throw std::runtime_error(std::string("seagull.spr: the credits line \"") + line + "\" is " + std::to_string(text_width(font, line)) + " pixels wide");
    return art;
}

const SceneRegistration registration("kestle.003", 10, "road", make_road_library);

}  // namespace
}  // namespace forge
