// The credits of the road part: 50 lines shown as 25 pairs. Shared by the part and the data forge, which
// makes sure its font has a glyph for every character and that every line fits the screen.
#pragma once

#include <array>

constexpr int CREDITS_LINES = 50;

// Pairs of lines, upper then lower. The lines stay within 15 characters so that they fit the screen's
// width in the credits font.
inline constexpr std::array<const char*, CREDITS_LINES> credits_text = {
    "Kestle/2",      "Technology Demo",  //
    "Sound by",      "libopenmpt",       //
    "Coding:",       "C++20 on Linux",   //
    "Software 3D",   "and palettes",     //
    "3D System:",    "Kestle engine",    //
    "Hello from",    "the seaside!",     //
    "Song 1:",       "MIXOLOG.MTM",      //
    "Song 2:",       "THINGS.S3M",       //
    "Song 3:",       "ZT-KEL.S3M",       //
    "Song 4:",       "NAX.S3M",          //
    "Design:",       "The data forge",   //
    "Libraries",     "Used:",            //
    "SDL2  libpng",  "FreeType giflib",  //
    "The forge",     "Greets",           //
    "The demoscene", "everywhere",       //
    "Tracker",       "musicians",        //
    "Everyone on",   "IRC",              //
    "libopenmpt",    "and SDL2 folks",   //
    "FreeType and",  "DejaVu fonts",     //
    "libpng and",    "giflib keepers",   //
    "Free software", "communities",      //
    "Demo parties",  "worldwide",        //
    "Archivists of", "old demos",        //
    "Everyone else", "Greets",           //
    "Thank you",     "for watching",     //
};
