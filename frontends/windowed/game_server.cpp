/*
 * Opens the plug-in library, looks up its entry function and calls that with the window; the
 * module is left open, since the function pointer points into it.
 */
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
    // Beside the program in the build tree; in the program's own library folder when installed.
    for (const std::filesystem::path& folder : {program_directory(), program_directory() / ".." / "lib" / "kestle2"}) {
        // The folder puts a slash in the path, so dlopen opens this very file instead of searching
        // the library paths, and RTLD_NOW makes unresolved symbols fail here.
        server.module = dlopen((folder / GAMESRVR_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (server.module)
            break;
    }
    if (!server.module) {
        show_message_box("Warning", "You dont have GAMESRVR.DLL so DIVEFS is not available!");
        return server;
    }
    server.init = reinterpret_cast<GameServerInit>(dlsym(server.module, GAMESRVR_INIT));
    return server;
}

bool attach_game_server(const GameServer& server, SDL_Window* window)
{
    return server.init && window && server.init(window, 0) == 0;
}
