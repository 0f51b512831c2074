// kestle-forge OUTDIR [NAME...]: runs every registered generator (or only the named ones) into OUTDIR.
#include "tools/forge/forge.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace forge {
namespace {

struct Entry {
    std::string name;
    int order;
    Generator generator;
};

std::vector<Entry>& registry()
{
    // A function-local static is built on first use, so a Registration in any source file can add
    // to it during static initialisation, whichever file is initialised first.
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

Registration::Registration(std::string name, int order, Generator generator)
{
    registry().push_back({std::move(name), order, std::move(generator)});
}

}  // namespace forge

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf("usage: kestle-forge OUTDIR [GENERATOR...]\n");
        return argc < 2 ? 2 : 0;
    }
    std::filesystem::path outdir = argv[1];
    std::vector<std::string> only(argv + 2, argv + argc);
    // Works on a copy. The language does not fix the order in which source files register, so
    // sorting by order and then name keeps the sequence the same from run to run.
    auto entries = forge::registry();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.order != b.order ? a.order < b.order : a.name < b.name; });
    try {
        // Creates OUTDIR itself too, as the parent of preview.
        std::filesystem::create_directories(outdir / "preview");
        for (const auto& entry : entries) {
            if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end())
                continue;
            std::printf("forge: %s\n", entry.name.c_str());
            std::fflush(stdout);
            entry.generator(outdir);
        }
    } catch (const std::exception& error) {
        // The first generator to throw ends the run; the ones after it are not started.
        std::fprintf(stderr, "kestle-forge: %s\n", error.what());
        return 1;
    }
    return 0;
}
