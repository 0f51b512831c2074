// Loading the optional game-server plug-in from beside the program.
#pragma once

#include "platform/gamesrvr/gamesrvr.h"

struct GameServer {
    void* module = nullptr;
    GameServerInit init = nullptr;
};

// Loads libgamesrvr.so from the program's directory or, installed, from its lib/kestle2; when it cannot
// be loaded, shows the "Warning" box once and returns an empty GameServer.
GameServer load_game_server();
// Hands the window to the plug-in's first function, when it was found; true when the plug-in took it.
bool attach_game_server(const GameServer& server, SDL_Window* window);
