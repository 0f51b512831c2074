// One rotation of the engine: about z, then about x, then about y, by angles in degrees, with its sines
// and cosines computed once for many points.
#pragma once

#include <cmath>
#include <numbers>

struct Rotation {
    double sin_x, cos_x, sin_y, cos_y, sin_z, cos_z;

    Rotation(float ax, float ay, float az)
        : sin_x(std::sin(ax * PI / 180)), cos_x(std::cos(ax * PI / 180)), sin_y(std::sin(ay * PI / 180)),
          cos_y(std::cos(ay * PI / 180)), sin_z(std::sin(az * PI / 180)), cos_z(std::cos(az * PI / 180))
    {
    }

    // Turns (x, y, z) about the pivot.
    void turn(float& x, float& y, float& z, float px, float py, float pz) const
    {
        double rx = x - px, ry = y - py, rz = z - pz;
        double x1 = rx * cos_z - ry * sin_z;
        double y1 = rx * sin_z + ry * cos_z;
        double y2 = y1 * cos_x - rz * sin_x;
        double z2 = y1 * sin_x + rz * cos_x;
        double x3 = x1 * cos_y + z2 * sin_y;
        double z3 = -x1 * sin_y + z2 * cos_y;
        x = static_cast<float>(x3 + px);
        y = static_cast<float>(y2 + py);
        z = static_cast<float>(z3 + pz);
    }

    static constexpr double PI = std::numbers::pi;
};
