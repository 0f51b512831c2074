// The data forge: generators of the show's data files, each registered by name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace forge {

// A generator writes its files into the output folder; it must be deterministic.
using Generator = std::function<void(const std::filesystem::path& outdir)>;

// Registers a generator at static-initialisation time. Generators run in order of `order`, then name.
struct Registration {
    Registration(std::string name, int order, Generator generator);
};

}  // namespace forge
