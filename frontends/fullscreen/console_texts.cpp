#include "frontends/fullscreen/console_texts.h"

#include <cstdio>

void print_banner()
{
    std::puts("\nOS/2 Warp/Merlin Full Screen Technology demo- Kestle/2");
    std::puts("Graphics: the Kestle/2 toolkit - software 3D, palettes, pictures and fonts at 320x200x256");
    std::puts("Sound: module player and mixer on libopenmpt and SDL2");
    std::puts("Music: four original modules, composed for this show");
    std::puts("Toolkit and sources: see README.md and docs/ARCHITECTURE.md beside the programs");
    std::puts("Sound library: https://lib.openmpt.org/");
    std::fflush(stdout);
}

void print_instructions()
{
    std::printf("IMPORTANT : do NOT attempt to CTRL-ESC, ALT ESC, or otherwise switch program\n"
                "while the demo is running. ");
    std::printf("You can type 'P' to pause the demo, and then\n"
                "you'll be able to switch. Type 'R' to resume it. To quit, type 'Q'.");
    std::printf("\nIf you attempt to switch while the demo is not paused, OS/2 will appear to be\n"
                "unresponsive for 30 seconds then suspend the program.\n");
    std::fflush(stdout);
}
