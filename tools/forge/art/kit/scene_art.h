// The art of a scene: the library members it makes and the previews to look at. Each scene's file
// registers a maker for the library file it belongs to; the library's generator runs them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/art/kit/image.h"
#include "tools/forge/art/kit/preview.h"

namespace forge {

struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct SceneArt {
    std::vector<Member> members;
    std::vector<PreviewTile> previews;

    void add(std::string name, std::vector<uint8_t> bytes) { members.push_back({std::move(name), std::move(bytes)}); }
    void preview(std::string label, RgbImage image) { previews.push_back({std::move(label), std::move(image)}); }
    // Adds a picture as a GIF member and its preview.
    void add_gif(const std::string& name, const Picture& picture);
};

using SceneMaker = SceneArt (*)();

// Registers a maker of members of `library` at static-initialisation time; makers run in order of `order`.
struct SceneRegistration {
    SceneRegistration(const char* library, int order, const char* name, SceneMaker maker);
};

struct RegisteredScene {
    std::string library;
    int order;
    std::string name;
    SceneMaker maker;
};
std::vector<RegisteredScene> scenes_of(const std::string& library);

// Runs the makers of a library on all cores and returns their art in registration order.
std::vector<SceneArt> make_scenes(const std::string& library);

}  // namespace forge
