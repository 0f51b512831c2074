// The draw list's depth sort: the fast sort gives exactly the Shell sort's order, faces of equal depth
// included, for lists with no equal depths, a few, many and only equal ones, and for the depths it leaves
// to the Shell sort (NaN, tiny numbers).
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine3d/depth_sort.h"

#include <gtest/gtest.h>

namespace {

std::vector<DrawListEntry> numbered(const std::vector<float>& depths)
{
    std::vector<DrawListEntry> entries;
    for (size_t i = 0; i < depths.size(); ++i)
        entries.push_back({static_cast<int32_t>(i), depths[i]});
    return entries;
}

// Same faces in the same places, with the same depth bits (-0 and 0 told apart).
void expect_shell_sort_order(std::vector<DrawListEntry> entries, const std::string& name)
{
    std::vector<DrawListEntry> expected = entries;
    shell_sort_far_to_near(expected);
    sort_far_to_near(entries);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].face, expected[i].face) << name << ", place " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(entries[i].depth), std::bit_cast<uint32_t>(expected[i].depth))
            << name << ", place " << i;
    }
}

// count depths drawn from `values` different ones (0: all different), spread over [low, high].
std::vector<float> random_depths(std::mt19937& random, size_t count, int values, float low, float high)
{
    std::uniform_real_distribution<float> depth(low, high);
    std::vector<float> palette;
    for (int i = 0; i < values; ++i)
        palette.push_back(depth(random));
    std::vector<float> depths;
    for (size_t i = 0; i < count; ++i)
        depths.push_back(values == 0 ? depth(random) : palette[random() % palette.size()]);
    return depths;
}

}  // namespace

TEST(DepthSort, GivesTheShellSortOrderForEveryKindOfList)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random(25);
    struct Case {
        std::string name;
        std::vector<float> depths;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"one", {3}},
        {"short, with a tie", {5, 1, 5, 9, 2}},
        {"all equal", std::vector<float>(700, 12.5f)},
        {"two depths alternating", {}},
        {"far to near already", {}},
        {"near to far", {}},
        {"one tie in a sawtooth", {}},
        {"-0 and 0, which compare equal, with infinities", {}},
        {"a NaN among ties (left to the Shell sort)", {}},
        {"tiny depths (left to the Shell sort)", {}},
        {"the largest draw list, all different", random_depths(random, MAX_FACES, 0, 1, 2000)},
        {"the largest draw list, many ties", random_depths(random, MAX_FACES, 300, 1, 2000)},
    };
    for (Case& c : cases) {
        if (c.name == "two depths alternating")
            for (int i = 0; i < 1000; ++i)
                c.depths.push_back(i % 2 == 0 ? 4.0f : 8.0f);
        if (c.name == "far to near already")
            for (int i = 0; i < 500; ++i)
                c.depths.push_back(static_cast<float>(1000 - i / 3));
        if (c.name == "near to far")
            for (int i = 0; i < 500; ++i)
                c.depths.push_back(static_cast<float>(i / 3));
        if (c.name == "one tie in a sawtooth") {
            for (int i = 0; i < 4929; ++i)
                c.depths.push_back(static_cast<float>((i * 37) % 4929) * 0.25f + 1);
            c.depths[100] = c.depths[4000];
        }
        if (c.name == "-0 and 0, which compare equal, with infinities")
            for (int i = 0; i < 300; ++i)
                c.depths.push_back(std::array<float, 6>{0.0f, -0.0f, inf, -inf, 1.0f, -1.0f}[random() % 6]);
        if (c.name == "a NaN among ties (left to the Shell sort)") {
            c.depths = random_depths(random, 400, 20, 1, 50);
            c.depths[200] = nan;
        }
        if (c.name == "tiny depths (left to the Shell sort)") {
            c.depths = random_depths(random, 400, 20, 1, 50);
            c.depths[17] = 1e-39f;
            c.depths[18] = 2e-39f;
        }
        expect_shell_sort_order(numbered(c.depths), c.name);
    }
}

// Lists of every length up to a draw list's size, from all depths different to a handful of values: the
// face scene meets some equal depths in nearly every frame, the logo scene hundreds.
TEST(DepthSort, GivesTheShellSortOrderForRandomLists)
{
    std::mt19937 random(1993);
    for (int round = 0; round < 300; ++round) {
        const size_t count = round < 100 ? static_cast<size_t>(round) : 32 + random() % 6000;
        const int values = std::array<int, 6>{0, 1, 2, 7, 60, 2000}[random() % 6];
        std::vector<DrawListEntry> entries = numbered(random_depths(random, count, values, 1, 3000));
        // Faces come in any order, not only ascending.
        std::shuffle(entries.begin(), entries.end(), random);
        expect_shell_sort_order(entries, "round " + std::to_string(round) + ", " + std::to_string(count) +
                                             " entries of " + std::to_string(values) + " depths");
    }
}
