// The twelve portraits of the morph part: one composition, twelve subjects. Each subject is painted from
// a face layout (where its outline, brows, eyes, nose and mouth sit), and its mesh is read off the same
// layout, so that every morph carries eyes to eyes and mouth to mouth.
#pragma once

#include <array>

#include "parts/morph_mesh.h"
#include "tools/forge/art/kit/image.h"

namespace forge {

// Where a subject's features sit, in pixels of the 256 x 200 picture.
struct FaceLayout {
    float cx;          // the face's middle
    float top, chin;   // the outline's highest and lowest points
    float half_width;  // the outline's half-width at eye level
    float jaw_half;    // ... and at mouth level
    float brow_y;
    float eye_y, eye_dx;      // the eyes' centres at cx -/+ eye_dx
    float nose_y, nose_dx;    // the nostrils (or the snout's sides)
    float mouth_y, mouth_dx;  // the mouth's corners
};

// Where the features of subject `number` (1..12, the picture "mor<number>.gif") sit.
const FaceLayout& subject_layout(int number);

// The outline's half-width at row y (0 above the top and below the chin).
float outline_half_width(const FaceLayout& layout, float y);

// The mesh that lies on a layout's features: the outer ring on the picture's border, the inner 4 x 4
// points on the outline, brows or eyes, nostrils and mouth corners, row by row.
MorphMesh mesh_of(const FaceLayout& layout);

// The 42 mesh members in order ("mors1.dat" ... "mors42.dat").
std::array<MorphMesh, MORPH_MESH_FILES> morph_meshes();

// Paints subject `number` (1..12) in true colour, 256 x 200.
RgbImage paint_subject(int number);

}  // namespace forge
