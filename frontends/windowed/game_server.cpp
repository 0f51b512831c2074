#include "frontends/windowed/game_server.h"

#include "platform/message_box.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path program_directory()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : program.parent_path();
}

}  // namespace

GameServer load_game_server()
{
    GameServer server;
    std::filesystem::path library = program_directory() / GAMESRVR_LIBRARY;
    server.module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!server.module) {
        show_message_box("Warning", "You dont have GAMESRVR.DLL so DIVEFS is not available!");
        return server;
    }
    server.init = reinterpret_cast<GameServerInit>(dlsym(server.module, GAMESRVR_INIT));
    return server;
}

void attach_game_server(const GameServer& server, SDL_Window* window)
{
    if (server.init && window)
        server.init(window, 0);
}
