// info and render: 3DS scenes through the show's own reader, for the people who make the show's models.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "engine3d/tables.h"
#include "platform/show_constants.h"
#include "toolkit/graphics.h"
#include "tools/lib/commands.h"
#include "tools/lib/png_file.h"

namespace {


// Loads the scene named on the command line (a plain file or LIB:MEMBER) into the engine's tables.
std::vector<Vertex3D> load_scene(const std::string& input)
{
    // resolve_input selects the library, if one is named, before load_3ds opens the name. The
    // vertices go back to the caller, while the rest of the scene is reached through scene3d.
    const std::string name = resolve_input(input);
    std::vector<Vertex3D> vertices(MAX_SCENE_VERTICES);
    load_3ds(name.c_str(), vertices);
    return vertices;
}

std::string json_string(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

std::string json_vec(const Vec3& v)
{
    char text[128];
    // Nine significant digits are enough to bring a 32-bit float back exactly.
    std::snprintf(text, sizeof text, "[%.9g, %.9g, %.9g]", double(v.x), double(v.y), double(v.z));
    return text;
}

int run_info(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return command_error("usage: kestle-lib info FILE_OR_LIB:MEMBER");
    // The reader's own messages (no camera, not a 3DS file) go to standard error, to keep the JSON clean.
    std::fflush(stdout);
    // json writes to a copy of the original standard output, so it survives the freopen that sends
    // stdout to standard error. The flush before it keeps earlier output out of the wrong stream,
    // and the scene is loaded after both.
    std::FILE* json = fdopen(dup(fileno(stdout)), "w");
    std::freopen("/dev/stderr", "w", stdout);
    load_scene(arguments[0]);
    const Scene3D& scene = scene3d();
    std::fprintf(json, "{\n  \"objects\": [");
    for (int i = 0; i < scene.object_count; ++i) {
        const Object3D& o = scene.objects[static_cast<size_t>(i)];
        // last_face and last_key are inclusive: faces 12 to 23 count as 23 - 12 + 1 = 12, and a
        // last_key of -1 prints 0 keys. The comma goes before each object but the first.
        std::fprintf(json,
                     "%s\n    {\"name\": %s, \"vertices\": %d, \"faces\": %d, \"position\": %s, \"parent\": %d, "
                     "\"keys\": %d}",
                     i ? "," : "", json_string(o.name).c_str(), o.vertex_count, o.last_face - o.first_face + 1,
                     json_vec(o.position).c_str(), o.parent, o.last_key + 1);
    }
    // Without objects the list closes at once as [].
    std::fprintf(json, "%s],\n", scene.object_count ? "\n  " : "");
    std::fprintf(json, "  \"camera\": {\"position\": %s, \"target\": %s, \"fov\": %.9g},\n",
                 json_vec(scene.camera.position).c_str(), json_vec(scene.camera.target).c_str(),
                 double(scene.camera.fov));
    std::fprintf(json, "  \"vertices\": %d,\n  \"faces\": %d\n}\n", scene.vertex_count, scene.face_count);
    std::fclose(json);
    return 0;
}

// Three hue ramps of 65 steps from dark to light (colours 1, 66 and 131 upward, so that a base colour
// lit by up to 64 steps stays in its ramp), grey above, black at 0.
Palette test_palette()
{
    Palette palette{};
    const int hues[3][3] = {{63, 40, 20}, {25, 45, 63}, {40, 63, 30}};
    // Step 0 has 8/72 of the hue and step 64 all of it: a component of 63 runs from 7 to 63. Three
    // ramps of 65 fill colours 1 to 195, which is why grey begins at 196.
    for (int ramp = 0; ramp < 3; ++ramp)
        for (int step = 0; step < 65; ++step)
            for (int k = 0; k < 3; ++k)
                palette[static_cast<size_t>(3 * (1 + 65 * ramp + step) + k)] =
                    static_cast<uint8_t>(hues[ramp][k] * (8 + step) / 72);
    // Divides by 59, the steps from 196 to 255, so the greys run from 0 to the full 63.
    for (int i = 196; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            palette[static_cast<size_t>(3 * i + k)] = static_cast<uint8_t>((i - 196) * 63 / 59);
    return palette;
}

// Loads the scene, then sets the engine's shared state (target, edge tables, fill modes, light,
// camera) before projecting and drawing. The tables, texture and frame are locals here and have to
// live until render_scene is done.
int run_render(const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    int mode = FILL_GOURAUD;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--mode" && i + 1 < arguments.size()) {
            mode = std::stoi(arguments[++i]);
            if (mode < FILL_WIRE || mode > FILL_GOURAUD_TRANSLUCENT)
                return command_error("--mode takes 0 to 7");
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2)
        return command_error("usage: kestle-lib render SCENE.3ds OUT.png [--mode N]");
    std::vector<Vertex3D> vertices = load_scene(positional[0]);
    const Scene3D& scene = scene3d();
    if (scene.object_count == 0)
        return command_error(positional[0] + " holds no object to draw");

    const Palette palette = test_palette();
    std::vector<uint8_t> shades(SHADE_TABLE_BYTES);
    fill_shade_rows(SHADE_LEVELS, palette, shades);
    // The two translucent modes get a blend table in place of the shade table; it is not built for
    // the others.
    const bool translucent = mode == FILL_TEXTURE_TRANSLUCENT || mode == FILL_GOURAUD_TRANSLUCENT;
    std::unique_ptr<TranslucencyTable> blend = translucent ? make_translucency_table(palette) : nullptr;
    BlockPtr texture(new_block(256, 256));
    // A checkerboard of 32-pixel tiles with an XOR pattern: u = 32, v = 0 gives 1 + 32 + 20 = 53.
    // Tiles use colours 21 to 60 or 86 to 125, each within one ramp.
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture->pixels()[v * 256 + u] = static_cast<uint8_t>(((u / 32 + v / 32) % 2 ? 1 : 66) + (u ^ v) % 40 + 20);
    BlockPtr frame(new_block(SCREEN_WIDTH, SCREEN_HEIGHT));
    set_draw_target(frame.get());
    alloc_edge_tables(SCREEN_HEIGHT);

    const bool textured = mode >= FILL_TEXTURE && mode <= FILL_TEXTURE_TRANSLUCENT;
    for (int i = 0; i < scene.object_count; ++i) {
        set_object_fill_mode(i, mode);
        // Textured objects get 0, wire frames the lightest grey, the others the start of a ramp in
        // turn: object 4 gets 1 + 65 * 1 = 66.
        set_object_colour(i, static_cast<uint8_t>(textured ? 0 : mode == FILL_WIRE ? 255 : 1 + 65 * (i % 3)));
        map_object_planar(i, vertices, 1);
    }
    set_texture(0, texture.get());
    set_shade_table(translucent ? blend->data() : shades.data());
    set_light_scale(64);
    const LoadedCamera& camera = scene.camera;
    set_light(camera.position.x, camera.position.y, camera.position.z);  // as the show's scenes light theirs
    set_camera_position(camera.position.x, camera.position.y, camera.position.z);
    set_camera_target(camera.target.x, camera.target.y, camera.target.z);
    // Comes after position and target are set and before the projection, so that objects are
    // projected with this camera.
    update_camera();
    // count carries on from object to object, so one render_scene call draws the whole scene.
    int32_t count = 0;
    for (int i = 0; i < scene.object_count; ++i)
        project_object(scene.objects[static_cast<size_t>(i)], count, vertices);
    render_scene(vertices, count);
    write_picture_png(positional[1], SCREEN_WIDTH, SCREEN_HEIGHT, {frame->pixels(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)}, palette);
    free_edge_tables();
    // frame is freed on return, so the engine must stop drawing to it first.
    reset_draw_target();
    return 0;
}

const LibCommandRegistration info_command{
    {"info", "info FILE_OR_LIB:MEMBER", "prints a 3DS scene as the show reads it, as JSON", run_info}};
const LibCommandRegistration render_command{
    {"render", "render SCENE.3ds OUT.png [--mode N]",
     "draws a 3DS scene from its camera in fill mode N (0-7, default 2) with a test palette", run_render}};

}  // namespace
