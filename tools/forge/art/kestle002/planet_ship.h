// The scout ship of the planet-scan part: one textured object (fuselage, canopy, swept wings, two engine
// pods, a tail fin) with the texture coordinates of every face into its 256 x 256 hull texture.
// The nose points toward -y and z is up; the ship is about 280 units long, centred on the origin.
#pragma once

#include <vector>

#include "tools/forge/art/kit/image.h"
#include "tools/forge/art/kit/mesh.h"
#include "tools/forge/art/kit/tds_scene.h"

namespace forge {

struct TexturedMesh {
    Mesh mesh;
    std::vector<FaceUv> uv;  // one per face

    void append(const TexturedMesh& other);
};

TexturedMesh ship_mesh();

// Where the parts of the ship take their texels from.
struct HullAtlas {
    static constexpr int HULL_V = 128;                       // fuselage: the whole width, rows 0..127
    static constexpr int WING_U = 128, WING_V0 = 128;        // wings: 0..127 x 128..191
    static constexpr int POD_U0 = 128, POD_V0 = 128;         // engine pods: 128..255 x 128..191
    static constexpr int GLOW_U0 = 0, GLOW_V0 = 192;         // exhaust glow: 0..63 x 192..255
    static constexpr int GLASS_U0 = 64, GLASS_V0 = 192;      // canopy: 64..127 x 192..255
    static constexpr int FIN_U0 = 128, FIN_V0 = 192;         // tail fin: 128..255 x 192..255
};

// The hull texture in true colour: plates, panel lines, markings and the glow of the engines.
RgbImage paint_hull_texture();

}  // namespace forge
