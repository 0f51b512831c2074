// The four library files "kestle.000" to "kestle.003", one per part: each packs every member made by the
// scene makers registered for it; the previews go to preview/ beside it. A library that no maker has
// registered for yet is not written.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "tools/forge/art/kit/scene_art.h"
#include "tools/forge/forge.h"
#include "tools/writers/library_writer.h"

namespace forge {
namespace {

void write_previews(const std::filesystem::path& outdir, const std::string& library,
                    const std::vector<SceneArt>& scenes)
{
    std::filesystem::path folder = outdir / "preview";
    std::filesystem::create_directories(folder);
    std::vector<PreviewTile> tiles;
    for (const SceneArt& scene : scenes)
        for (const PreviewTile& tile : scene.previews) {
            save_png(folder / (library + "-" + tile.label + ".png"), tile.image);
            tiles.push_back(tile);
        }
    save_contact_sheet(folder / (library + ".png"), tiles);
}

void make_library(const std::filesystem::path& outdir, const std::string& library)
{
    if (scenes_of(library).empty())
        return;
    std::vector<SceneArt> scenes = make_scenes(library);
    write_previews(outdir, library, scenes);
    std::set<std::string> names;
    std::vector<LibraryMemberData> members;
    for (const SceneArt& scene : scenes)
        for (const Member& member : scene.members) {
            // The show looks members up in upper case: names differing only in case would shadow each other.
            std::string key = member.name;
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!names.insert(key).second)
                throw std::runtime_error(library + ": two members named " + member.name);
            members.push_back({member.name, member.bytes});
        }
    write_file(outdir / library, build_library(members));
}

const Registration opening("kestle.000", 30, [](const std::filesystem::path& outdir) {
    make_library(outdir, "kestle.000");
});
const Registration morph("kestle.001", 30, [](const std::filesystem::path& outdir) {
    make_library(outdir, "kestle.001");
});
const Registration planet_scan("kestle.002", 30, [](const std::filesystem::path& outdir) {
    make_library(outdir, "kestle.002");
});
const Registration road("kestle.003", 30, [](const std::filesystem::path& outdir) {
    make_library(outdir, "kestle.003");
});

}  // namespace
}  // namespace forge
