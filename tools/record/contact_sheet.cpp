/*
 * Collects half-size pictures of a running show at fixed steps of show time and writes them as one
 * PNG, each with its time below. start_contact_sheet sets the shared g_sheet; contact_sheet_until
 * hands over the picture on show up to a given time, and take_marks stores it for the marks before
 * that time; finish_contact_sheet lays out the thumbs and writes the file. Without a start the
 * later calls do nothing. Pictures must cover a full screen, as half_size reads that much.
 */
#include "tools/record/contact_sheet.h"

#include "platform/png/png_file.h"
#include "platform/show_constants.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int THUMB_WIDTH = SCREEN_WIDTH / 2, THUMB_HEIGHT = SCREEN_HEIGHT / 2;
constexpr int COLUMNS = 12;
constexpr int GAP = 4;              // between pictures
constexpr int LABEL_HEIGHT = 11;    // the time under each picture
// The height has no GAP, as the label strip keeps the rows apart.
constexpr int CELL_WIDTH = THUMB_WIDTH + GAP, CELL_HEIGHT = THUMB_HEIGHT + LABEL_HEIGHT;
constexpr uint8_t BACKGROUND = 24, LABEL = 200;

// Digits and the colon, 3 x 5 pixels each, one row per byte (bit 2 the left column).
constexpr uint8_t GLYPHS[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0},
};
constexpr int GLYPH_SCALE = 2;  // each glyph pixel drawn 2 x 2

// times and thumbs grow together, so entry n of one belongs to entry n of the other.
struct ContactSheet {
    std::string path;
    uint64_t every_ms = 5000;
    uint64_t next_mark = 0;  // show time of the next picture
    std::vector<uint64_t> times;
    std::vector<std::vector<uint8_t>> thumbs;  // RGB, THUMB_WIDTH x THUMB_HEIGHT
};

ContactSheet* g_sheet = nullptr;

// colour(i, c): component c (0 red, 1 green, 2 blue) of pixel i.
template <typename Colour>
std::vector<uint8_t> half_size(Colour colour)
{
    std::vector<uint8_t> thumb(static_cast<size_t>(THUMB_WIDTH) * THUMB_HEIGHT * 3);
    for (int y = 0; y < THUMB_HEIGHT; ++y)
        for (int x = 0; x < THUMB_WIDTH; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += colour(static_cast<size_t>(2 * y + dy) * SCREEN_WIDTH + 2 * x + dx, c);
                // Adding 2 rounds the average of four to the nearest: a sum of 7 gives 9 / 4 = 2.
                thumb[(static_cast<size_t>(y) * THUMB_WIDTH + x) * 3 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return thumb;
}

void draw_label(std::vector<uint8_t>& rgb, int sheet_width, int left, int top, uint64_t ms)
{
    // Minutes are not split into hours: 125000 ms reads 2:05 and 3600000 ms reads 60:00.
    const uint64_t seconds = ms / 1000;
    char text[24];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    int x = left;
    for (const char* p = text; *p != 0; ++p) {
        const int glyph = *p == ':' ? 10 : *p - '0';
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                if (GLYPHS[glyph][row] & (4 >> column))
                    for (int sy = 0; sy < GLYPH_SCALE; ++sy)
                        for (int sx = 0; sx < GLYPH_SCALE; ++sx) {
                            const size_t at = (static_cast<size_t>(top + row * GLYPH_SCALE + sy) * sheet_width + x +
                                               column * GLYPH_SCALE + sx) * 3;
                            rgb[at] = rgb[at + 1] = rgb[at + 2] = LABEL;
                        }
        // Three glyph columns and a blank one, 8 pixels per character.
        x += 4 * GLYPH_SCALE;
    }
}

template <typename Colour>
void take_marks(uint64_t until_ms, Colour colour)
{
    // A mark equal to until_ms is left for the next picture. With marks 5000 apart and the next at
    // 5000, until_ms 15000 stores this picture for 5000 and 10000.
    while (g_sheet->next_mark < until_ms) {
        g_sheet->times.push_back(g_sheet->next_mark);
        g_sheet->thumbs.push_back(half_size(colour));
        g_sheet->next_mark += g_sheet->every_ms;
    }
}

}  // namespace

bool start_contact_sheet(const std::string& path, uint64_t start_ms, uint64_t every_ms)
{
    // Opening for writing shows at the start whether the path can be written, instead of at the
    // end; it also empties an existing file.
    std::FILE* probe = std::fopen(path.c_str(), "wb");
    if (probe == nullptr)
        return false;
    std::fclose(probe);
    static ContactSheet sheet;
    sheet.path = path;
    // A step of 0 would divide by zero below and keep take_marks from ending.
    sheet.every_ms = std::max<uint64_t>(1, every_ms);
    // Rounds up to a multiple of the step: 12000 with 5000 gives 15000, and 10000 stays.
    sheet.next_mark = (start_ms + sheet.every_ms - 1) / sheet.every_ms * sheet.every_ms;
    g_sheet = &sheet;
    return true;
}

void contact_sheet_until(uint64_t until_ms, std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette)
{
    // Returns early so that the palette is not widened for a picture that meets no mark.
    if (g_sheet == nullptr || g_sheet->next_mark >= until_ms)
        return;
    const PngPalette colours = widen_palette(palette);
    take_marks(until_ms, [&](size_t i, int c) { return colours[pixels[i] * 3u + c]; });
}

void contact_sheet_until(uint64_t until_ms, std::span<const uint32_t> picture)
{
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    if (g_sheet != nullptr)
        take_marks(until_ms, [&](size_t i, int c) { return static_cast<int>((picture[i] >> (16 - 8 * c)) & 0xFF); });
}

bool finish_contact_sheet()
{
    if (g_sheet == nullptr)
        return true;
    const int count = static_cast<int>(g_sheet->thumbs.size());
    // An empty sheet still gets one blank cell, and 13 pictures make 12 columns and 2 rows.
    const int columns = std::clamp(count, 1, COLUMNS);
    const int rows = std::max(1, (count + COLUMNS - 1) / COLUMNS);
    const int width = GAP + columns * CELL_WIDTH, height = GAP + rows * CELL_HEIGHT;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, BACKGROUND);
    for (int n = 0; n < count; ++n) {
        const int left = GAP + n % COLUMNS * CELL_WIDTH, top = GAP + n / COLUMNS * CELL_HEIGHT;
        const std::vector<uint8_t>& thumb = g_sheet->thumbs[static_cast<size_t>(n)];
        for (int y = 0; y < THUMB_HEIGHT; ++y)
            std::copy_n(&thumb[static_cast<size_t>(y) * THUMB_WIDTH * 3], THUMB_WIDTH * 3,
                        &rgb[(static_cast<size_t>(top + y) * width + left) * 3]);
        // One blank row and 10 rows of digits fill the 11-row label strip exactly.
        draw_label(rgb, width, left, top + THUMB_HEIGHT + 1, g_sheet->times[static_cast<size_t>(n)]);
    }
    return write_rgb_png(g_sheet->path, width, height, rgb);
}
