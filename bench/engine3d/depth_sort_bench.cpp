// The draw list's depth sort alone: the Shell sort and the fast sort that gives its order, on lists of
// the sizes the show meets (the face scene's some 4,800 faces, the trails' 800, the ice's 125, a whole
// draw list), with all depths different and with a few equal ones (the face scene has some in nearly
// every frame), in the order projection makes them: face by face, depths in no order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine3d/depth_sort.h"

namespace {

// count entries in face order, with different depths in no order; then `equal` of them take the depth of
// another entry.
std::vector<DrawListEntry> draw_list_of(int count, int equal)
{
    std::mt19937 random(static_cast<uint32_t>(count * 31 + equal));
    std::vector<float> depths;
    for (int i = 0; i < count; ++i)
        depths.push_back(20 + 0.173f * static_cast<float>(i));
    std::shuffle(depths.begin(), depths.end(), random);
    std::vector<DrawListEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({i, depths[static_cast<size_t>(i)]});
    for (int i = 0; i < equal; ++i)
        entries[random() % entries.size()].depth = entries[random() % entries.size()].depth;
    return entries;
}

template <void (*Sort)(std::span<DrawListEntry>)>
void sort_bench(benchmark::State& state)
{
    const std::vector<DrawListEntry> list = draw_list_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<DrawListEntry> entries(list.size());
    for (auto _ : state) {
        entries = list;
        Sort(entries);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"faces", "equal"});
    for (int count : {125, 821, 4824, 10000})
        for (int equal : {0, 6})
            bench->Args({count, equal});
    bench->Args({821, 200});
    bench->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(sort_bench<shell_sort_far_to_near>)->Name("DepthSort/shell")->Apply(sizes);
BENCHMARK(sort_bench<sort_far_to_near>)->Name("DepthSort/fast")->Apply(sizes);
