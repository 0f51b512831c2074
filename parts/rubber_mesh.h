// The rubber picture's rest mesh: where "arn.gif" was cut into 41 points and 59 triangles. Header-only, so
// that both the scene that draws it and the generator that paints the picture to fill it use the same data.
#pragma once

#include <array>

constexpr int RUBBER_POINTS = 41;
constexpr int RUBBER_TRIANGLES = 59;

struct RestPoint {
    int x, y;  // texel of "arn.gif"
};

// Texture coordinates of the points.
inline constexpr std::array<RestPoint, RUBBER_POINTS> RUBBER_REST_MESH = {{
    {80, 37},   {93, 36},   {108, 30},  {124, 29},  {159, 35},  {176, 46},  {197, 47},  {52, 61},
    {87, 56},   {106, 56},  {125, 55},  {151, 59},  {180, 72},  {217, 91},  {34, 92},   {66, 89},
    {100, 93},  {119, 91},  {152, 102}, {173, 123}, {212, 160}, {31, 111},  {59, 113},  {95, 125},
    {121, 141}, {148, 143}, {173, 169}, {194, 200}, {35, 126},  {35, 149},  {65, 148},  {98, 150},
    {47, 183},  {52, 176},  {80, 176},  {107, 192}, {140, 191}, {71, 208},  {100, 226}, {128, 226},
    {167, 218},
}};

// The triangles in drawing order, as the points are numbered on the cutting sheet (from 1).
inline constexpr std::array<std::array<int, 3>, RUBBER_TRIANGLES> RUBBER_TRIANGLES_FROM_1 = {{
    {1, 9, 8},    {1, 2, 9},    {2, 10, 9},   {2, 3, 10},   {3, 11, 10},  {3, 4, 11},   {4, 12, 11},
    {4, 5, 12},   {5, 13, 12},  {5, 6, 13},   {6, 7, 13},   {7, 14, 13},  {8, 16, 15},  {8, 9, 16},
    {9, 17, 16},  {9, 10, 17},  {10, 18, 17}, {10, 11, 18}, {11, 12, 18}, {12, 19, 18}, {12, 13, 19},
    {13, 20, 19}, {13, 14, 20}, {14, 21, 20}, {15, 23, 22}, {15, 16, 23}, {16, 24, 23}, {16, 17, 24},
    {17, 25, 24}, {17, 18, 25}, {18, 19, 25}, {19, 26, 25}, {19, 20, 26}, {26, 20, 27}, {20, 21, 27},
    {22, 23, 29}, {23, 24, 32}, {24, 25, 32}, {29, 23, 31}, {23, 32, 31}, {29, 31, 30}, {30, 34, 33},
    {30, 31, 34}, {31, 35, 34}, {31, 32, 35}, {32, 36, 35}, {32, 25, 36}, {25, 37, 36}, {25, 26, 37},
    {26, 27, 37}, {27, 21, 28}, {34, 35, 38}, {35, 36, 38}, {38, 36, 39}, {36, 40, 39}, {36, 37, 40},
    {37, 41, 40}, {37, 27, 28}, {37, 28, 41},
}};
