/*
 * Designs palettes from true-colour images and maps images onto palette entries. Design gathers
 * the pixels into a colour histogram, cuts it into boxes, pulls the box means toward the colours
 * they serve and writes them out by brightness. Mapping then picks the nearest permitted entry per
 * pixel and spreads the error to its neighbours. Refinement and mapping use the same weighted
 * distance, so the centres are tuned for the measure that later chooses between them.
 */
#include "tools/forge/art/kit/quantise.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace forge {
namespace {

// Green differences cost the most and blue the least: a step of 0.1 adds 0.04 in green but 0.02 in
// blue.
constexpr float WEIGHT_R = 3, WEIGHT_G = 4, WEIGHT_B = 2;

// Left squared because callers only compare distances. For colours within 0..1 it is at most 3 + 4
// + 2 = 9, far below the 1e9 the searches start from.
float distance(Rgb a, Rgb b)
{
    Rgb d = a - b;
    return WEIGHT_R * d.r * d.r + WEIGHT_G * d.g * d.g + WEIGHT_B * d.b * d.b;
}

// A histogram bin: the summed colour and weight of the pixels that fell into one 6-bit cube.
struct Bin {
    Rgb sum;
    float weight = 0;
    // Needs a weight above zero.
    Rgb mean() const { return sum * (1.0f / weight); }
};

// Bins keep the sum of the real colours, not the cube's centre, so their means lose no precision
// to the 6-bit key.
std::vector<Bin> histogram(std::span<const PaletteSource> sources)
{
    std::unordered_map<uint32_t, Bin> bins;
    for (const PaletteSource& source : sources) {
        const RgbImage& image = *source.image;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            // A null or empty mask lets every pixel through; any other mask needs one value per
            // pixel in the order of image.pixels.
            if (source.mask && !source.mask->empty() && (*source.mask)[i] < 0.5f)
                continue;
            Rgb c = clamp01(image.pixels[i]);
            // 63.99 rather than 64 keeps a full channel at 63, within its 6 bits; 64 would spill
            // into the neighbouring channel's field.
            uint32_t key = (static_cast<uint32_t>(c.r * 63.99f) << 12) | (static_cast<uint32_t>(c.g * 63.99f) << 6) |
                           static_cast<uint32_t>(c.b * 63.99f);
            Bin& bin = bins[key];
            bin.sum += c * source.weight;
            bin.weight += source.weight;
        }
    }
    // Sorted by key so that the result does not depend on the hash table's order.
    std::vector<std::pair<uint32_t, Bin>> ordered(bins.begin(), bins.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Bin> out;
    out.reserve(ordered.size());
    for (const auto& entry : ordered)
        out.push_back(entry.second);
    return out;
}

float channel(Rgb c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

// Median cut: repeatedly splits the box with the largest weighted extent at its weighted median.
std::vector<Rgb> median_cut(std::vector<Bin> bins, int count)
{
    struct Box {
        size_t begin, end;
    };
    // Boxes are index ranges that together cover bins without overlap. A split reorders bins only
    // inside its own range, so the other boxes stay valid.
    std::vector<Box> boxes{{0, bins.size()}};
    // Scores a box for splitting and reports its longest axis through the reference.
    auto extent = [&](const Box& box, int& axis) {
        // These starting limits rely on bin means lying within 0..1, which the clamp in histogram
        // provides.
        float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0}, weight = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            Rgb m = bins[i].mean();
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], channel(m, a));
                hi[a] = std::max(hi[a], channel(m, a));
            }
            weight += bins[i].weight;
        }
        // The factors favour splits in green, then red: a green span of 0.5 counts as 0.7 and
        // beats a red span of 0.55, which counts as 0.66.
        float spans[3] = {(hi[0] - lo[0]) * 1.2f, (hi[1] - lo[1]) * 1.4f, hi[2] - lo[2]};
        axis = static_cast<int>(std::max_element(spans, spans + 3) - spans);
        // With the square root, four times the pixel weight only doubles the score, so large flat
        // areas do not take all the splits.
        return spans[axis] * std::sqrt(weight);
    };
    while (static_cast<int>(boxes.size()) < count) {
        int best = -1, best_axis = 0;
        float best_score = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2)
                continue;
            int axis;
            float score = extent(boxes[b], axis);
            if (score > best_score) {
                best_score = score;
                best = static_cast<int>(b);
                best_axis = axis;
            }
        }
        // No box has two distinct bins left to separate, so the result can hold fewer than count
        // colours.
        if (best < 0)
            break;
        Box box = boxes[best];
        // The stable sort keeps bins with equal channel values in their former order, so the
        // result is repeatable.
        std::stable_sort(bins.begin() + box.begin, bins.begin() + box.end, [&](const Bin& a, const Bin& b) {
            return channel(a.mean(), best_axis) < channel(b.mean(), best_axis);
        });
        float total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += bins[i].weight;
        size_t split = box.begin + 1;
        // Stopping before the last bin leaves at least one bin on each side. Weights 1, 1, 6 have
        // a half of 4, which the loop never reaches, so the split falls before the 6.
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            half += bins[i].weight;
            split = i + 1;
            if (half >= total / 2)
                break;
        }
        boxes[best] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    std::vector<Rgb> centres;
    for (const Box& box : boxes) {
        Bin sum;
        for (size_t i = box.begin; i < box.end; ++i) {
            sum.sum += bins[i].sum;
            sum.weight += bins[i].weight;
        }
        centres.push_back(sum.mean());
    }
    return centres;
}

// Each k-means round assigns every bin to its nearest centre, then moves the centres to the
// weighted means of their bins. Centres stay fixed while bins are being assigned.
void refine(const std::vector<Bin>& bins, std::vector<Rgb>& centres, int rounds)
{
    std::vector<Bin> sums(centres.size());
    for (int round = 0; round < rounds; ++round) {
        std::fill(sums.begin(), sums.end(), Bin{});
        for (const Bin& bin : bins) {
            Rgb m = bin.mean();
            size_t best = 0;
            float best_distance = 1e9f;
            for (size_t c = 0; c < centres.size(); ++c) {
                float d = distance(m, centres[c]);
                if (d < best_distance) {
                    best_distance = d;
                    best = c;
                }
            }
            sums[best].sum += bin.sum;
            sums[best].weight += bin.weight;
        }
        // A centre that attracted no bins keeps its colour, which also avoids dividing by a zero
        // weight.
        for (size_t c = 0; c < centres.size(); ++c)
            if (sums[c].weight > 0)
                centres[c] = sums[c].mean();
    }
}

}  // namespace

// Needs at least two keys, since each entry is mixed from a neighbouring pair.
void put_ramp(Palette& palette, int first, int count, std::initializer_list<Rgb> keys)
{
    std::vector<Rgb> k(keys);
    for (int i = 0; i < count; ++i) {
        float t = count == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(count - 1);
        float position = t * static_cast<float>(k.size() - 1);
        // The cap lets the last entry land exactly on the last key: with 3 keys and count 5, i = 4
        // gives position 2, segment 1 and a fraction of 1, while i = 1 gives position 0.5, halfway
        // between the first two keys.
        size_t segment = std::min(static_cast<size_t>(position), k.size() - 2);
        set_entry(palette, first + i, mix(k[segment], k[segment + 1], position - static_cast<float>(segment)));
    }
}

void design_palette(std::span<const PaletteSource> sources, Palette& palette, int first, int count)
{
    std::vector<int> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[i] = first + i;
    design_palette(sources, palette, entries);
}

void design_palette(std::span<const PaletteSource> sources, Palette& palette, const std::vector<int>& entries)
{
    const int count = static_cast<int>(entries.size());
    std::vector<Bin> bins = histogram(sources);
    std::vector<Rgb> centres = median_cut(bins, count);
    refine(bins, centres, 6);
    // Darkest first, so that palettes read as a sheet of swatches in the previews.
    std::stable_sort(centres.begin(), centres.end(), [](Rgb a, Rgb b) { return a.luma() < b.luma(); });
    // When the images yield fewer colours than entries, the brightest one fills the rest.
    for (int i = 0; i < count; ++i)
        set_entry(palette, entries[i], i < static_cast<int>(centres.size()) ? centres[i] : centres.back());
}

// Both ends are included, and a tie goes to the lower index.
int nearest_entry(const Palette& palette, Rgb colour, int first, int last)
{
    int best = first;
    float best_distance = 1e9f;
    for (int i = first; i <= last; ++i) {
        float d = distance(colour, entry_colour(palette, i));
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

Picture quantise(const RgbImage& image, const Palette& palette, int first, int last, float dither)
{
    std::vector<int> allowed;
    for (int i = first; i <= last; ++i)
        allowed.push_back(i);
    return quantise(image, palette, allowed, dither);
}

// The allowed list must not be empty and must hold indices within 0..255. The picture receives the
// whole palette even though its pixels use only the allowed entries.
Picture quantise(const RgbImage& image, const Palette& palette, const std::vector<int>& allowed, float dither)
{
    Picture out(image.width, image.height);
    out.palette = palette;
    std::array<Rgb, 256> entries;
    for (int i = 0; i < 256; ++i)
        entries[i] = entry_colour(palette, i);
    // Pixel x keeps its error in slot x + 1. The spare slot at each end takes what is pushed past
    // the edges, so the loop needs no border tests.
    std::vector<Rgb> error_row(image.width + 2), next_row(image.width + 2);
    for (int y = 0; y < image.height; ++y) {
        // Odd rows run right to left, and dir mirrors the spreading pattern to match, which keeps
        // the error from drifting to one side.
        bool leftward = (y & 1) != 0;
        std::fill(next_row.begin(), next_row.end(), Rgb{});
        for (int step = 0; step < image.width; ++step) {
            int x = leftward ? image.width - 1 - step : step;
            int dir = leftward ? -1 : 1;
            // Clamping discards error that would push the wanted colour out of range, so it cannot
            // pile up where the palette has nothing close enough.
            Rgb want = clamp01(image.at(x, y) + error_row[x + 1]);
            int best = allowed.front();
            float best_distance = 1e9f;
            for (int i : allowed) {
                float d = distance(want, entries[i]);
                if (d < best_distance) {
                    best_distance = d;
                    best = i;
                }
            }
            out.at(x, y) = static_cast<uint8_t>(best);
            // The four shares add up to 16/16, so dither alone sets how much of the error is
            // passed on; at 0 each pixel is matched independently.
            Rgb err = (want - entries[best]) * dither;
            error_row[x + 1 + dir] += err * (7.0f / 16);
            next_row[x + 1 - dir] += err * (3.0f / 16);
            next_row[x + 1] += err * (5.0f / 16);
            next_row[x + 1 + dir] += err * (1.0f / 16);
        }
        // The errors gathered for the row below become current; the old row is cleared when the
        // next pass begins.
        std::swap(error_row, next_row);
    }
    return out;
}

}  // namespace forge
