// The voxel landscape (full-screen program only): a camera flies low over a wrapping 256 x 256 height
// map along a fixed course, drawn column by column straight into the VGA's memory in its unchained
// two-page mode; each finished page is shown by moving the display start, on the vertical retrace.
#pragma once

#include <array>
#include <cstdint>

// The camera, in 8.8 map cells; angles are indices into the 1280-step tables (1280 a turn).
struct VoxelFlight {
    uint16_t cam_x = 25600;
    uint16_t cam_y = 25600;
    int heading = 0;
    int speed = 0;
    int32_t altitude = 30170;
    int16_t bank = 0;
    int16_t pivot_distance = 7;
    int page = 0;  // the page drawn last, and shown
};

// What the course script asks for in the current tick; kept until the next tick's step.
struct CourseFlags {
    bool accelerate = false;
    bool decelerate = false;
    bool turn_left = false;
    bool turn_right = false;
    bool climb = false;
    bool descend = false;
};

constexpr int VOXEL_COLUMNS = 80;  // each 4 pixels wide
constexpr int VOXEL_PAGE_BYTES = 16000;
constexpr uint8_t VOXEL_SKY = 255;

// The scene's state.
struct VoxelState {
    VoxelFlight flight;
    CourseFlags course;
    // The highest landscape row drawn last time in each column of each page.
    std::array<std::array<int16_t, VOXEL_COLUMNS>, 2> sky_top{};
};

VoxelState& voxel_state();

// The scene: from stage 5 until the music's cue sets stage 6.
void run_voxel_scene();
// The scene's start: the screen turns the sky colour, the unchained mode is set, page 0 cleared, the
// camera placed and the landscape's palette shown. Every run of the show flies the same course.
void start_voxel_scene();
// Once a frame: the ticks taken step the course script, the music's cue ends the scene, the camera moves.
void update_voxel_course();
// Draws the next page, shows it and waits for the start of the next vertical retrace.
void render_voxel_frame();
// Draws the landscape into page `page` of video memory (render_voxel_frame without showing it).
void draw_voxel_page(int page);

// The VGA programming of the scene, through the full-screen library's port gates.
void set_unchained_mode();
void show_page(int row);
void wait_for_retrace();
