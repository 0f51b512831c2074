// "kestle.000": every member of the opening part, made by the scene makers registered for it, packed into
// one library file; the previews go to preview/ beside it.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "tools/forge/art/scene_art.h"
#include "tools/forge/forge.h"
#include "tools/writers/library_writer.h"

namespace {

// Saves each tile under the library's name and the tile's label, then puts the tiles of all scenes
// on one sheet named after the library alone.
void write_previews(const std::filesystem::path& outdir, const std::string& library,
                    const std::vector<art::SceneArt>& scenes)
{
    std::filesystem::path folder = outdir / "preview";
    std::filesystem::create_directories(folder);
    std::vector<art::PreviewTile> tiles;
    for (const art::SceneArt& scene : scenes)
        for (const art::PreviewTile& tile : scene.previews) {
            art::save_png(folder / (library + "-" + tile.label + ".png"), tile.image);
            tiles.push_back(tile);
        }
    art::save_contact_sheet(folder / (library + ".png"), tiles);
}

// The previews are written first, so they are already on disk if a duplicate name stops the
// library.
void make_library(const std::filesystem::path& outdir, const std::string& library)
{
    std::vector<art::SceneArt> scenes = art::make_scenes(library);
    write_previews(outdir, library, scenes);
    // One set serves all scenes, because their members end up side by side in the same library. A
    // repeated name throws before write_file is reached.
    std::set<std::string> names;
    std::vector<LibraryMemberData> members;
    for (const art::SceneArt& scene : scenes)
        for (const art::Member& member : scene.members) {
            if (!names.insert(member.name).second)
                throw std::runtime_error(library + ": two members named " + member.name);
            members.push_back({member.name, member.bytes});
        }
    write_file(outdir / library, build_library(members));
}

// Constructing this constant during static initialisation registers the maker, so no other code
// here has to call it.
const forge::Registration opening("kestle.000", 30, [](const std::filesystem::path& outdir) {
    make_library(outdir, "kestle.000");
});

}  // namespace
