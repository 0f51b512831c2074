#include "engine3d/depth_sort.h"

#include "engine3d/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

// How the fast sort gives the Shell sort's order. A pass of the Shell sort with gap g is an insertion sort
// of every chain of entries g apart (the places p with one p mod g), and an insertion sort that moves an
// entry only past strictly nearer ones keeps entries of equal depth in their order: the pass is a stable
// sort of each chain, far to near. After the pass, an entry holds the place chain + g * rank, its rank
// being the number of entries of its chain that are farther, or as far and placed before it. So once the
// entries are in far-to-near order (any sort), one walk per pass, with entries of equal depth taken in the
// order of their places and a count per chain, gives every entry's place after that pass. The last pass
// (gap 1) is a stable sort of the whole list: equal depths end in the order of their places after the
// pass before it. Without two equal depths none of the passes need walking: far to near is the answer.
// And since an entry's place after a pass depends only on the entries farther than it, the walks stop
// after the nearest entries of equal depth: the nearer ones end far to near whatever their places.

namespace {

// Below this many entries the Shell sort itself is as quick.
constexpr size_t SHORT_LIST = 32;
constexpr uint64_t LOW_HALF = 0xFFFF'FFFFu;

// The Shell sort compares by subtracting: the first entry moves after the second when first - second < 0.
// For depths that are not NaN and are 0 or at least 2^-100 in size this is the plain comparison, and
// equal means the same number (-0 and 0 being one): a difference of two such depths that differ is
// never tiny enough to be flushed to 0, as it could be where denormal numbers are switched off.
bool plainly_comparable(float depth)
{
    return depth == 0 || std::fabs(depth) >= 0x1p-100f;  // false for NaN
}

// Grows from the farthest depth to the nearest; one value for -0 and 0.
uint32_t far_first_key(float depth)
{
    const float plain = depth == 0 ? 0.0f : depth;
    uint32_t bits = 0;
    std::memcpy(&bits, &plain, sizeof bits);  // the web build's standard library has no std::bit_cast
    // In the order of the numbers: negative ones, reversed, below the positive ones.
    const uint32_t ascending = (bits & 0x8000'0000u) != 0 ? ~bits : bits | 0x8000'0000u;
    return ~ascending;
}

struct Scratch {
    std::vector<DrawListEntry> input;
    std::vector<uint64_t> items;  // (key << 32 | input index), then (place << 32 | input index)
    std::vector<uint64_t> spare;
    std::vector<std::pair<uint32_t, uint32_t>> ties;  // [first, end) of each run of equal depths in items
    std::vector<uint32_t> next_rank;                  // per chain
};

Scratch& scratch()
{
    thread_local Scratch the_scratch;
    return the_scratch;
}

// Stable radix sort of the items by their upper half, eight bits at a time from the lowest; a digit that
// all items share moves nothing and is skipped.
void sort_by_key(std::vector<uint64_t>& items, std::vector<uint64_t>& spare)
{
    std::array<std::array<uint32_t, 256>, 4> counts{};
    for (uint64_t item : items)
        for (int digit = 0; digit < 4; ++digit)
            ++counts[digit][(item >> (32 + 8 * digit)) & 0xFF];
    spare.resize(items.size());
    for (int digit = 0; digit < 4; ++digit) {
        const int shift = 32 + 8 * digit;
        std::array<uint32_t, 256>& at = counts[static_cast<size_t>(digit)];
        if (at[(items[0] >> shift) & 0xFF] == items.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& count : at)
            sum += std::exchange(count, sum);
        for (uint64_t item : items)
            spare[at[(item >> shift) & 0xFF]++] = item;
        items.swap(spare);
    }
}

// Equal depths in the order of their places (the upper halves, all different).
void order_ties_by_place(Scratch& s)
{
    for (auto [first, end] : s.ties)
        std::sort(s.items.begin() + first, s.items.begin() + end);
}

// The places after one pass of gap Gap; the items are far to near, equal depths in place order.
template <uint32_t Gap>
void place_after_pass(Scratch& s, size_t walked)
{
    s.next_rank.assign(Gap, 0);
    uint32_t* next_rank = s.next_rank.data();
    for (uint64_t& item : std::span(s.items).first(walked)) {
        const auto chain = static_cast<uint32_t>(item >> 32) % Gap;
        const uint64_t place = chain + uint64_t{Gap} * next_rank[chain]++;
        item = place << 32 | (item & LOW_HALF);
    }
}

void place_after_pass_with_gap(uint32_t gap, Scratch& s, size_t walked)
{
    s.next_rank.assign(gap, 0);
    for (uint64_t& item : std::span(s.items).first(walked)) {
        const auto chain = static_cast<uint32_t>(item >> 32) % gap;
        const uint64_t place = chain + uint64_t{gap} * s.next_rank[chain]++;
        item = place << 32 | (item & LOW_HALF);
    }
}

// The places after a pass of the first `walked` items (the farthest). The gaps the lists of the draw
// list's size meet are constants (a division by a constant is a multiplication); any other gap divides.
void place_after_pass(uint32_t gap, Scratch& s, size_t walked)
{
    switch (gap) {
    case 4: place_after_pass<4>(s, walked); break;
    case 13: place_after_pass<13>(s, walked); break;
    case 40: place_after_pass<40>(s, walked); break;
    case 121: place_after_pass<121>(s, walked); break;
    case 364: place_after_pass<364>(s, walked); break;
    case 1093: place_after_pass<1093>(s, walked); break;
    case 3280: place_after_pass<3280>(s, walked); break;
    case 9841: place_after_pass<9841>(s, walked); break;
    default: place_after_pass_with_gap(gap, s, walked); break;
    }
}

}  // namespace

namespace {

// An entry belongs after the other when it is nearer.
int nearer_goes_after(const void* first, const void* second)
{
    const float first_depth = static_cast<const DrawListEntry*>(first)->depth;
    const float second_depth = static_cast<const DrawListEntry*>(second)->depth;
    return first_depth - second_depth < 0 ? 1 : -1;
}

}  // namespace

void shell_sort_far_to_near(std::span<DrawListEntry> entries)
{
    shell_sort(entries.data(), static_cast<int32_t>(entries.size()), sizeof(DrawListEntry), nearer_goes_after);
}

void sort_far_to_near(std::span<DrawListEntry> entries)
{
    const size_t count = entries.size();
    if (count < SHORT_LIST || count > size_t{INT32_MAX} / 4 ||
        !std::all_of(entries.begin(), entries.end(), [](const DrawListEntry& e) { return plainly_comparable(e.depth); })) {
        shell_sort_far_to_near(entries);
        return;
    }
    Scratch& s = scratch();
    s.input.assign(entries.begin(), entries.end());
    s.items.resize(count);
    for (size_t i = 0; i < count; ++i)
        s.items[i] = uint64_t{far_first_key(entries[i].depth)} << 32 | i;
    sort_by_key(s.items, s.spare);

    s.ties.clear();
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && (s.items[end] >> 32) == (s.items[first] >> 32))
            ++end;
        if (end - first > 1)
            s.ties.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(end));
        first = end;
    }
    if (!s.ties.empty()) {
        const size_t walked = s.ties.back().second;
        // Every entry's place before the first pass is where it stands in the list.
        for (uint64_t& item : std::span(s.items).first(walked))
            item = (item & LOW_HALF) << 32 | (item & LOW_HALF);
        uint32_t gap = 1;
        while (gap < count)
            gap = 3 * gap + 1;
        for (gap /= 3; gap > 1; gap /= 3) {
            order_ties_by_place(s);
            place_after_pass(gap, s, walked);
        }
        order_ties_by_place(s);
    }
    for (size_t i = 0; i < count; ++i)
        entries[i] = s.input[s.items[i] & LOW_HALF];
}
