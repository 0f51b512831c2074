/*
 * Writes the console's fixed texts to standard output. The start-up banner and the closing texts
 * loop over the same shared lines, differing in the sound notice, while the key instructions are
 * printed in pieces. Each function flushes before it returns, so its text is out before the caller
 * goes on to the show or to a wait.
 */
#include "frontends/fullscreen/console_texts.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The leading newline leaves a blank line above the title, which in the closing texts sets it off
// from the thanks.
constexpr const char* TITLE_LINE = "\nOS/2 Warp/Merlin Full Screen Technology demo- Kestle/2";
constexpr const char* TOOLKIT_NOTICE =
    "Graphics: the Kestle/2 toolkit - software 3D, palettes, pictures and fonts at 320x200x256";
constexpr const char* SOUND_NOTICE = "Sound: module player and mixer on libopenmpt and SDL2";
constexpr const char* SOUND_SHORT_NOTICE = "Sound: libopenmpt and SDL2";
constexpr const char* MUSIC_CREDIT = "Music: four original modules, composed for this show";
constexpr const char* TOOLKIT_PAGE = "Toolkit and sources: see README.md and docs/ARCHITECTURE.md beside the programs";
constexpr const char* SOUND_PAGE = "Sound library: https://lib.openmpt.org/";

}  // namespace

void print_banner()
{
    for (const char* line : {TITLE_LINE, TOOLKIT_NOTICE, SOUND_NOTICE, MUSIC_CREDIT, TOOLKIT_PAGE, SOUND_PAGE})
        std::puts(line);
    std::fflush(stdout);
}

void print_closing_texts()
{
    std::puts("Thank you for watching Kestle/2");
    for (const char* line : {TITLE_LINE, TOOLKIT_NOTICE, SOUND_SHORT_NOTICE, MUSIC_CREDIT, TOOLKIT_PAGE, SOUND_PAGE})
        std::puts(line);
    std::fflush(stdout);
}

void print_instructions()
{
    // No newline at the end: the next piece continues on this line, which puts would break.
    std::printf("IMPORTANT : do NOT attempt to CTRL-ESC, ALT ESC, or otherwise switch program\n"
                "while the demo is running. ");
    std::printf("You can type 'P' to pause the demo, and then\n"
                "you'll be able to switch. Type 'R' to resume it. To quit, type 'Q'.");
    // The leading newline ends the line left open after 'Q'.
    std::printf("\nIf you attempt to switch while the demo is not paused, OS/2 will appear to be\n"
                "unresponsive for 30 seconds then suspend the program.\n");
    // main waits for a key right after this, so buffered text must not stay behind.
    std::fflush(stdout);
}
