/*
 * Turns packed screen colours into a numbered PNG. write_screenshot unpacks the pixels, claims a
 * name by creating an empty file, and then has write_rgb_png overwrite that file.
 */
#include "platform/png/screenshot.h"
#include "platform/show_constants.h"

#include <cerrno>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int LAST_NUMBER = 9999;

std::filesystem::path current_folder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    // When the folder cannot be read, "." stands for whatever the working folder is at the time of
    // writing.
    return error ? std::filesystem::path(".") : folder;
}

// Initialised before main runs, so before any change of the working folder.
const std::filesystem::path g_start_folder = current_folder();

// Claims the first free name by creating it, so that two programs started in one folder never write
// the same file.
std::optional<std::filesystem::path> claim_free_name(const std::filesystem::path& folder)
{
    for (int number = 1; number <= LAST_NUMBER; ++number) {
        std::filesystem::path path = folder / screenshot_name(number);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // Only a name already in use leads on to the next number; another error, such as a missing
        // folder, ends the search.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

const std::filesystem::path& screenshot_folder()
{
    return g_start_folder;
}

std::string screenshot_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "kestle%04d.png", number);
    return name;
}

std::optional<std::filesystem::path> write_screenshot(std::span<const uint32_t> pixels,
                                                      const std::filesystem::path& folder)
{
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The casts keep the low byte, so 0xFF102030 becomes 0x10, 0x20, 0x30 and the alpha is
        // dropped.
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    std::optional<std::filesystem::path> path = claim_free_name(folder);
    if (!path || !write_rgb_png(path->string(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb)) {
        // write_rgb_png leaves the claimed file alone when it refuses the pixel count or cannot
        // open the path, so the empty claim is removed here; removing it twice does no harm.
        if (path) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        }
        std::fprintf(stderr, "No screenshot: cannot write a new kestleNNNN.png in %s\n", folder.c_str());
        return std::nullopt;
    }
    std::printf("Screenshot %s\n", path->c_str());
    std::fflush(stdout);
    return path;
}
