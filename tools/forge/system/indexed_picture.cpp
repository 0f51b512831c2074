/*
 * Reduces an RGB image to a run of palette entries and writes the result as a bitmap or an
 * enlarged PNG. In quantise the kept pixels become a colour list, median_cut reorders that list
 * into boxes, each box's average becomes a palette colour, and nearest chooses an entry per pixel
 * while the rounding error is spread to its neighbours. Boxes are index ranges into the one list,
 * so a split may reorder only its own range.
 */
#include "tools/forge/system/indexed_picture.h"

#include "tools/forge/system/png_preview.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace forge {
namespace {

using Colour = std::array<uint8_t, 3>;

// A box of the median cut: a range of the colour list, and the axis along which it spreads most.
struct ColourBox {
    size_t begin;
    size_t end;
    int axis = 0;
    int spread = 0;
};

// Rounds before clamping: 127.6 becomes 128 and 260 becomes 255.
uint8_t to_byte(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

ColourBox measure(const std::vector<Colour>& colours, size_t begin, size_t end)
{
    // Starting below zero lets axis 0 register even when all colours are equal, leaving spread at
    // 0, which marks the box as not worth splitting.
    ColourBox box{begin, end, 0, -1};
    for (int axis = 0; axis < 3; ++axis) {
        auto [lo, hi] = std::minmax_element(colours.begin() + begin, colours.begin() + end,
                                            [axis](const Colour& a, const Colour& b) { return a[axis] < b[axis]; });
        int spread = (*hi)[axis] - (*lo)[axis];
        if (spread > box.spread) {
            box.spread = spread;
            box.axis = axis;
        }
    }
    return box;
}

// Splits the box with the widest spread (weighted by its population) at its median until there are `count`.
std::vector<ColourBox> median_cut(std::vector<Colour>& colours, int count)
{
    std::vector<ColourBox> boxes = {measure(colours, 0, colours.size())};
    while (static_cast<int>(boxes.size()) < count) {
        size_t pick = boxes.size();
        double best_score = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The square root tempers the population: 100 pixels with spread 30 score 300 and beat
            // 4 pixels with spread 100, which score 200.
            double score = boxes[i].spread * std::sqrt(static_cast<double>(boxes[i].end - boxes[i].begin));
            if (boxes[i].end - boxes[i].begin >= 2 && boxes[i].spread > 0 && score > best_score) {
                best_score = score;
                pick = i;
            }
        }
        // pick still holds its starting value when no box has two differing colours, so the result
        // can have fewer boxes than count.
        if (pick == boxes.size())
            break;  // nothing left to split
        // A copy, because boxes[pick] is overwritten below while the old end is still needed.
        ColourBox box = boxes[pick];
        int axis = box.axis;
        std::stable_sort(colours.begin() + box.begin, colours.begin() + box.end,
                         [axis](const Colour& a, const Colour& b) { return a[axis] < b[axis]; });
        // With at least two colours in the box, both halves get at least one, as measure needs.
        // Equal colours may fall on both sides, so two boxes can average to the same colour.
        size_t middle = box.begin + (box.end - box.begin) / 2;
        boxes[pick] = measure(colours, box.begin, middle);
        boxes.push_back(measure(colours, middle, box.end));
    }
    return boxes;
}

int nearest(const std::vector<Colour>& palette, float r, float g, float b)
{
    int best = 0;
    float best_distance = 1e30f;
    for (size_t i = 0; i < palette.size(); ++i) {
        float dr = palette[i][0] - r, dg = palette[i][1] - g, db = palette[i][2] - b;
        // Squared distance with green weighted most and blue least; on a tie the lower index
        // stays.
        float distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

// Uses palette entries from first on, at most colours of them. first + colours must not exceed
// 256, since each index is stored in one byte. keep, when given, needs one flag per pixel.
IndexedPicture quantise(const RgbImage& image, int first, int colours, const std::vector<bool>* keep)
{
    auto kept = [&](size_t i) { return !keep || (*keep)[i]; };
    std::vector<Colour> samples;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (kept(i))
            samples.push_back({to_byte(image.pixels[i].r), to_byte(image.pixels[i].g), to_byte(image.pixels[i].b)});
    std::vector<Colour> palette;
    // The boxes refer to samples in the order median_cut leaves it, so the averages must be read
    // from that same list.
    for (const ColourBox& box : median_cut(samples, colours)) {
        double sum[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += samples[i][c];
        double n = static_cast<double>(box.end - box.begin);
        palette.push_back({to_byte(static_cast<float>(sum[0] / n)), to_byte(static_cast<float>(sum[1] / n)),
                           to_byte(static_cast<float>(sum[2] / n))});
    }
    // Darkest first, so that the palette reads as a ramp.
    std::sort(palette.begin(), palette.end(), [](const Colour& a, const Colour& b) {
        // Approximate brightness, with green counting most; ties fall back to comparing the
        // components, which makes the order definite.
        int la = a[0] * 3 + a[1] * 6 + a[2], lb = b[0] * 3 + b[1] * 6 + b[2];
        return la != lb ? la < lb : a < b;
    });

    IndexedPicture out;
    out.width = image.width;
    out.height = image.height;
    // Pixels that are not kept stay at index 0 whatever first is.
    out.indices.assign(image.pixels.size(), 0);
    for (size_t i = 0; i < palette.size(); ++i)
        for (int c = 0; c < 3; ++c)
            out.palette[(first + i) * 3 + c] = palette[i][c];

    // Floyd-Steinberg, left to right; the error of a pixel spreads right and to the row below.
    std::vector<Rgb> error_row(image.width + 2), next_row(image.width + 2);
    // The error rows have a spare slot at each end: pixel x sits at x + 1, so the spread to x and
    // x + 2 stays in bounds at both edges without a test.
    for (int y = 0; y < image.height; ++y) {
        // After the swap this row still holds the errors of the row just finished, so it must be
        // cleared.
        std::fill(next_row.begin(), next_row.end(), Rgb{});
        for (int x = 0; x < image.width; ++x) {
            size_t i = static_cast<size_t>(y) * image.width + x;
            // A skipped pixel passes nothing on, and error that reached it from its neighbours is
            // dropped.
            if (!kept(i))
                continue;
            const Rgb& source = image.pixels[i];
            const Rgb& carried = error_row[x + 1];
            // Clamping keeps carried error from building up where the palette cannot reach the
            // wanted colour.
            float r = std::clamp(source.r + carried.r, 0.f, 255.f);
            float g = std::clamp(source.g + carried.g, 0.f, 255.f);
            float b = std::clamp(source.b + carried.b, 0.f, 255.f);
            int index = nearest(palette, r, g, b);
            out.indices[i] = static_cast<uint8_t>(first + index);
            // Measured against the clamped value. If 116 was wanted and the entry has 100, the
            // error of 16 sends 7 right, and 3, 5 and 1 to the row below.
            Rgb error{r - palette[index][0], g - palette[index][1], b - palette[index][2]};
            auto spread = [](Rgb& into, const Rgb& e, float weight) {
                into.r += e.r * weight;
                into.g += e.g * weight;
                into.b += e.b * weight;
            };
            spread(error_row[x + 2], error, 7.f / 16);
            spread(next_row[x], error, 3.f / 16);
            spread(next_row[x + 1], error, 5.f / 16);
            spread(next_row[x + 2], error, 1.f / 16);
        }
        std::swap(error_row, next_row);
    }
    return out;
}

std::vector<uint8_t> encode_bmp(const IndexedPicture& picture)
{
    // Rounded up to a multiple of four: width 6 takes 8 bytes, two of them padding.
    const uint32_t row_size = (static_cast<uint32_t>(picture.width) + 3) & ~3u;
    const uint32_t pixels_at = 14 + 40 + 256 * 4;
    const uint32_t file_size = pixels_at + row_size * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> out;
    out.reserve(file_size);
    auto put16 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    out.insert(out.end(), {'B', 'M'});
    put32(file_size);
    put32(0);
    put32(pixels_at);
    put32(40);  // BITMAPINFOHEADER
    put32(static_cast<uint32_t>(picture.width));
    put32(static_cast<uint32_t>(picture.height));  // positive: rows stored bottom-up
    put16(1);
    put16(8);
    put32(0);  // no compression
    put32(row_size * static_cast<uint32_t>(picture.height));
    put32(2835);  // 72 dpi
    put32(2835);
    put32(256);
    put32(0);
    // Stored as blue, green, red, zero. The components already use all 8 bits, so they go in
    // unwidened.
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {picture.palette[i * 3 + 2], picture.palette[i * 3 + 1], picture.palette[i * 3], 0});
    for (int y = picture.height - 1; y >= 0; --y) {
        auto row = picture.indices.begin() + static_cast<ptrdiff_t>(y) * picture.width;
        out.insert(out.end(), row, row + picture.width);
        out.resize(out.size() + (row_size - picture.width), 0);
    }
    return out;
}

void save_bmp(const std::filesystem::path& path, const IndexedPicture& picture)
{
    std::vector<uint8_t> bytes = encode_bmp(picture);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well as a failed write, since either leaves the stream in a failed
    // state.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

void save_png_preview(const std::filesystem::path& path, const IndexedPicture& picture, int scale)
{
    int width = picture.width * scale, height = picture.height * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division repeats each pixel as a scale × scale block: at scale 2, columns 4
            // and 5 both read source column 2. scale must be at least 1.
            uint8_t index = picture.indices[static_cast<size_t>(y / scale) * picture.width + x / scale];
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = picture.palette[index * 3 + c];
        }
    write_png_rgb(path, width, height, rgb);
}

}  // namespace forge
