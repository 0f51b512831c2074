// The game-server plug-in as the windowed program loads it: from the programs' folder, by name.
#include "platform/gamesrvr/gamesrvr.h"
#include "tests/support/child_process.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class GameServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = dlopen((programs_dir() / GAMESRVR_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        init_ = reinterpret_cast<GameServerInit>(dlsym(module_, GAMESRVR_INIT));
        ASSERT_NE(init_, nullptr);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("game server test", 0, 0, 320, 200, 0);
        other_ = SDL_CreateWindow("another window", 0, 0, 320, 200, 0);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        SDL_DestroyWindow(other_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Sends a key press as the window thread's event pump would deliver it.
    void press(SDL_Window* to, SDL_Keycode key, Uint16 modifiers, bool repeat = false)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(to);
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    bool full_screen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

    void* module_ = nullptr;
    GameServerInit init_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Window* other_ = nullptr;
};

TEST_F(GameServerTest, AltEnterTogglesFullScreenOfTheHandedWindowOnly)
{
    ASSERT_EQ(init_(window_, 0), 0);
    struct Step {
        SDL_Window* to;
        SDL_Keycode key;
        Uint16 modifiers;
        bool repeat;
        bool full_after;
    };
    const Step steps[] = {
        {window_, SDLK_RETURN, KMOD_LALT, false, true},    // on
        {window_, SDLK_RETURN, KMOD_LALT, true, true},     // a held key's repeats do not toggle
        {window_, SDLK_KP_ENTER, KMOD_RALT, false, false},  // off, either Enter and either Alt
        {window_, SDLK_RETURN, KMOD_NONE, false, false},   // Enter alone is not the toggle
        {window_, SDLK_f, KMOD_LALT, false, false},
        {other_, SDLK_RETURN, KMOD_LALT, false, false},    // another window's keys are not its business
    };
    for (const Step& step : steps) {
        press(step.to, step.key, step.modifiers, step.repeat);
        EXPECT_EQ(full_screen(), step.full_after) << "key " << step.key << " modifiers " << step.modifiers;
    }
}

TEST_F(GameServerTest, RefusesNoWindow) { EXPECT_NE(init_(nullptr, 0), 0); }

}  // namespace
