// What the forge tests share: where the forged data is, its pictures loaded by the show's own readers,
// and a way to ask other programs (ImageMagick, assimp, ffmpeg) about it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/gif.h"
#include "formats/pictures.h"
#include "toolkit/graphics.h"
#include "toolkit/palette.h"

inline std::string data_path(const std::string& file) { return std::string(std::getenv("KESTLE_DATA")) + "/" + file; }

// A picture member as the show loads it, with its colour table.
struct ForgedPicture {
    BlockPtr block;
    Palette palette{};
    int width() const { return block->width; }
    int height() const { return block->height; }
    uint8_t at(int x, int y) const { return block->pixels()[y * block->width + x]; }
};

inline ForgedPicture gif(const char* name)
{
    ForgedPicture p;
    p.block.reset(load_gif(name, p.palette));
    return p;
}

inline ForgedPicture pcx(const char* name)
{
    ForgedPicture p;
    p.block.reset(load_pcx(name, p.palette));
    return p;
}

inline ForgedPicture cel(const char* name)
{
    ForgedPicture p;
    p.block.reset(load_cel(name, p.palette));
    return p;
}

// Brightness of a palette entry (6-bit components).
inline float luma(const Palette& p, int i) { return 0.30f * p[i * 3] + 0.59f * p[i * 3 + 1] + 0.11f * p[i * 3 + 2]; }

// Runs a shell command; what it wrote on standard output.
inline std::string run(const std::string& command)
{
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}
