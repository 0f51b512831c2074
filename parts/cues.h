// The show's music cues: every song position at which a scene changes, in one place, so that the scenes
// and the music composed for them agree.
//
// A song position is order × 64 + row (the module's order position, not the pattern stored there).
// Scenes test "song position > X" with the *_AFTER values, so the picture changes on row X + 1 while
// the music puts its accent on row X itself. *_AT values are waited for with "song position >= X".
// *_ORDER values are compared with the order position alone.
#pragma once

#include <array>

constexpr int ROWS_PER_ORDER = 64;

constexpr int song_position(int order, int row)
{
    return order * ROWS_PER_ORDER + row;
}

// The four modules, read as plain files from the current directory.
constexpr const char* OPENING_MODULE = "MIXOLOG.MTM";
constexpr const char* MORPH_MODULE = "THINGS.S3M";
constexpr const char* PLANET_SCAN_MODULE = "ZT-KEL.S3M";
constexpr const char* ROAD_MODULE = "NAX.S3M";

// ---- Opening part ("MIXOLOG.MTM") ----

// Title scene: order > 2 sets the logo spinning with "presents" (stage 2).
constexpr int TITLE_SPIN_AFTER_ORDER = 2;
// Logo scene: the logo rises (stage 3), then the white flash and zoom (stage 4).
constexpr int LOGO_RISE_AFTER = 240;
constexpr int LOGO_FLASH_AFTER = 300;
// Order > 4 ends the logo scene (stage 5: the voxel flight, or the rubber picture at once).
constexpr int LOGO_END_AFTER_ORDER = 4;

// Voxel landscape: ends the flight (stage 6).
constexpr int VOXEL_END_AFTER = 608;

// Rubber picture: wobble, then mirror-wobble; sixteen colours go dark one by one (pattern 10, rows 0-28);
// the palette fades from FADE, is sent whole from SHOW_FADE, and the scene ends (stage 7).
constexpr int RUBBER_WOBBLE_AFTER = 704;
constexpr int RUBBER_MIRROR_AFTER = 768;
constexpr std::array<int, 16> RUBBER_LIGHTS_OUT = {640, 642, 643, 646, 648, 650, 652, 654,
                                                   655, 656, 658, 659, 662, 664, 666, 668};
constexpr int RUBBER_FADE_AFTER = 804;
constexpr int RUBBER_SHOW_FADE_AFTER = 816;
constexpr int RUBBER_END_AFTER = 820;

// Trails scene.
constexpr int TRAILS_START_AT = 832;    // the set-up waits, frozen, until the song position reaches this
constexpr int TRAILS_SPIN_AFTER = 864;  // object 0 starts turning

struct TrailsCue {
    int position;  // the picture flashes in once the song position is above this
    int picture;   // 0-3 bands of "yocheck.gif", 4-14 run-length pictures
};

// 99 cues in rising order, then an end entry that is never reached.
constexpr std::array<TrailsCue, 100> TRAILS_CUES = {{
    {884, 0},   {886, 1},   {888, 2},   {890, 3},   {903, 4},   {907, 5},   {919, 4},   {923, 5},
    {935, 4},   {940, 5},   {956, 4},   {960, 6},   {964, 7},   {968, 8},   {972, 9},   {976, 6},
    {980, 7},   {984, 8},   {988, 9},   {992, 6},   {996, 7},   {1000, 8},  {1004, 9},  {1008, 6},
    {1012, 7},  {1016, 8},  {1020, 9},  {1024, 6},  {1028, 7},  {1032, 8},  {1036, 9},  {1040, 6},
    {1044, 7},  {1048, 8},  {1052, 9},  {1056, 6},  {1060, 7},  {1064, 8},  {1068, 9},  {1072, 6},
    {1076, 7},  {1080, 8},  {1084, 9},  {1088, 6},  {1092, 7},  {1096, 10}, {1100, 11}, {1104, 6},
    {1108, 7},  {1112, 10}, {1116, 11}, {1120, 6},  {1124, 7},  {1128, 10}, {1132, 11}, {1136, 6},
    {1140, 7},  {1144, 10}, {1148, 9},  {1152, 6},  {1156, 8},  {1160, 10}, {1164, 11}, {1168, 8},
    {1172, 6},  {1176, 10}, {1180, 11}, {1184, 7},  {1188, 9},  {1192, 10}, {1196, 11}, {1200, 9},
    {1204, 7},  {1208, 10}, {1212, 9},  {1216, 13}, {1220, 12}, {1222, 14}, {1224, 13}, {1228, 12},
    {1230, 14}, {1232, 13}, {1236, 12}, {1238, 14}, {1240, 13}, {1244, 12}, {1246, 14}, {1248, 13},
    {1252, 12}, {1254, 14}, {1256, 13}, {1260, 12}, {1262, 14}, {1264, 13}, {1268, 12}, {1270, 14},
    {1272, 13}, {1276, 12}, {1278, 14}, {6000, 0},
}};
constexpr int TRAILS_CUE_COUNT = 99;

// Object 0 changes fill mode: flat, Gouraud, textured, textured Gouraud.
constexpr std::array<int, 4> TRAILS_FILL_STEPS_AFTER = {960, 1024, 1088, 1152};
// A new pattern restarts the sprite sweep only while the song position is below this.
constexpr int TRAILS_SPRITE_BEFORE = 1216;
// Stage changes: object 0 returns (8), grey palette and object 1 (9), turn (10), tumble (11), end (12).
constexpr int TRAILS_RETURN_AFTER = 1280;
constexpr int TRAILS_GREY_AFTER = 1312;
constexpr int TRAILS_TURN_AFTER = 1344;
constexpr int TRAILS_TUMBLE_AFTER = 1408;
constexpr int TRAILS_END_AFTER = 1508;
constexpr int TRAILS_LATE_END_AFTER = 1600;

// Face scene: the wash-out to white that ends the opening part (stage 30).
constexpr int FACE_END_AFTER = 2176;

// ---- Morph part ("THINGS.S3M") ----

constexpr int MORPH_ROWS_PER_MORPH = 16;  // one morph step per row
constexpr int MORPH_FADE_ORDER = 12;      // picture and volume fade one step per row
constexpr int MORPH_END_ORDER = 13;       // the part ends when the order position reaches this

// ---- Planet-scan part ("ZT-KEL.S3M") ----

constexpr int LANDSCAPE_SCAN_END_AFTER = 832;
// The scan results: "Scan complete" is printed at once, each further line (and the fade) once the
// song position reaches the next value.
constexpr std::array<int, 4> SCAN_RESULT_LINES_AT = {848, 864, 880, 896};
constexpr int SHIP_END_AFTER = 1728;
constexpr int CLONE_END_AFTER = 2194;  // "Mission Complete....", then the fade-out
