/*
 * Keeps the running scene's mark under a mutex and hands the observer a copy after each change.
 */
#include "runtime/scenes.h"

#include <mutex>
#include <utility>

namespace {

struct Scenes {
    std::mutex mutex;  // the mark is read by other threads (the front-ends' keys)
    SceneMark mark;
    std::function<void(const SceneMark&)> observer;
};

Scenes& scenes()
{
    static Scenes& s = *new Scenes;  // never destroyed: read by other threads until exit
    return s;
}

void tell_observer()
{
    Scenes& s = scenes();
    SceneMark mark;
    {
        // The copy lets the observer run with the mutex released; otherwise an observer calling
        // current_scene would deadlock.
        std::lock_guard lock(s.mutex);
        mark = s.mark;
    }
    if (s.observer)
        s.observer(mark);
}

}  // namespace

void enter_show_part(int part)
{
    {
        std::lock_guard lock(scenes().mutex);
        // Index -1 makes the increment in enter_scene give the part's first scene 0.
        scenes().mark = SceneMark{part, -1, ""};
    }
    tell_observer();
}

void enter_scene(const char* name)
{
    {
        std::lock_guard lock(scenes().mutex);
        SceneMark& mark = scenes().mark;
        ++mark.index_in_part;
        mark.name = name;
    }
    tell_observer();
}

SceneMark current_scene()
{
    std::lock_guard lock(scenes().mutex);
    return scenes().mark;
}

void set_scene_observer(std::function<void(const SceneMark&)> observer)
{
    scenes().observer = std::move(observer);
}
