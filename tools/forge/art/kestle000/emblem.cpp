#include "tools/forge/art/kestle000/emblem.h"

#include <cmath>
#include <numbers>

namespace forge {
namespace {

// The group's emblem: a ring with four spikes, cut into four pieces, each a quarter of the ring with its
// spike. Pieces stand in the x-z plane facing the camera at -y.
Contour emblem_piece(int quarter)
{
    const float pi = std::numbers::pi_v<float>;
    Contour outline;
    auto at = [&](float degrees, float radius) {
        float a = (degrees + 90.0f * quarter) * pi / 180;
        outline.push_back({radius * std::cos(a), radius * std::sin(a)});
    };
    for (float d = 6; d <= 36; d += 5)
        at(d, 84);
    at(39, 96);
    at(45, 138);  // the spike's tip
    at(51, 96);
    for (float d = 54; d <= 84; d += 5)
        at(d, 84);
    for (float d = 84; d >= 6; d -= 6)
        at(d, 44);
    return outline;
}

}  // namespace

std::vector<SceneObject> emblem_pieces()
{
    std::vector<SceneObject> pieces;
    const char* names[4] = {"Piece1", "Piece2", "Piece3", "Piece4"};
    for (int quarter = 0; quarter < 4; ++quarter) {
        Mesh piece = extrude({emblem_piece(quarter)}, 40, 11);
        piece.rotate_x(90);  // the front (+z) to face -y, the outline's up to +z
        // Start a whole fall above the place, turned so that the fall's turn brings the piece home.
        V3 home = piece.centre();
        piece.translate(-home);
        piece.rotate_z(-EMBLEM_TURN);
        piece.translate(home + V3{0, 0, EMBLEM_FALL});
        pieces.push_back({names[quarter], piece});
    }
    // Fall order: upper left, upper right, lower right, lower left.
    return {pieces[1], pieces[0], pieces[3], pieces[2]};
}

}  // namespace forge
