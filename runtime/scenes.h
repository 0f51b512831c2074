// The scene that runs: the show sequence names each part as it begins and every scene names itself as
// it begins, so that chapters, the recorder's frames.csv and seeking all know where in the show it is,
// from the show itself rather than from a table kept beside it.
#pragma once

#include <functional>
#include <string>

struct SceneMark {
    int part = 0;           // 1-4; 0 before the show has begun
    int index_in_part = -1;  // 0 for the part's first scene; -1 before it
    std::string name;        // "" before the part's first scene
};

// The show begins part `part` (run_show, at the part's beginning, before its first scene).
void enter_show_part(int part);
// A scene begins (its run function, before its first frame).
void enter_scene(const char* name);
// The scene that runs now. Read on the show thread, or by another thread for a report.
SceneMark current_scene();

// Called on the show thread at each enter_show_part and enter_scene, after the mark has changed; empty:
// none. The recorder notes chapters with it, seeking counts scenes with it.
void set_scene_observer(std::function<void(const SceneMark&)> observer);
