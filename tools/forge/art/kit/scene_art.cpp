/*
 * Keeps a program-wide list of scene makers and runs those of one library on a few threads.
 * Registration objects fill the list, scenes_of takes a sorted copy of one library's entries, and
 * make_scenes stores each result under its scene's index, so the output order does not depend on
 * which maker finishes first.
 */
#include "tools/forge/art/kit/scene_art.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "tools/writers/gif_writer.h"

namespace forge {
namespace {

std::vector<RegisteredScene>& registry()
{
    // Built on first use, so static registration objects in different source files can add to it
    // whatever order they are initialised in.
    static std::vector<RegisteredScene> scenes;
    return scenes;
}

}  // namespace

void SceneArt::add_gif(const std::string& name, const Picture& picture)
{
    add(name, encode_gif(picture.width, picture.height, picture.pixels, picture.palette));
    // Converted back from the palette picture, so the preview shows the reduced colours.
    preview(name, to_rgb(picture));
}

SceneRegistration::SceneRegistration(const char* library, int order, const char* name, SceneMaker maker)
{
    registry().push_back({library, order, name, maker});
}

std::vector<RegisteredScene> scenes_of(const std::string& library)
{
    std::vector<RegisteredScene> out;
    for (const RegisteredScene& scene : registry())
        if (scene.library == library)
            out.push_back(scene);
    // The name breaks ties, since the order of registration across source files is not fixed.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.order != b.order ? a.order < b.order : a.name < b.name; });
    return out;
}

std::vector<SceneArt> make_scenes(const std::string& library)
{
    std::vector<RegisteredScene> scenes = scenes_of(library);
    std::vector<SceneArt> results(scenes.size());
    std::vector<std::exception_ptr> errors(scenes.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one worker, so results and errors need no lock.
        for (size_t i = next++; i < scenes.size(); i = next++) {
            try {
                auto start = std::chrono::steady_clock::now();
                results[i] = scenes[i].maker();
                std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                std::printf("forge:   %s/%s %.1f s\n", library.c_str(), scenes[i].name.c_str(), took.count());
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // until all workers are done.
                errors[i] = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread is one of
    // the workers, so at most three are started.
    unsigned workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 4u));
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    // The first failure in scene order is rethrown, and the results are then dropped.
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return results;
}

}  // namespace forge
