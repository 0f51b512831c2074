#include "frontends/fullscreen/show_pause.h"

#include "vktbase/vktbase.h"

namespace {

const PauseDisplay FULL_SCREEN_DISPLAY{VKTSYSTEMUnLockVideo, VKTSYSTEMFSWaitForVideo};

}  // namespace

void pause_show() { pause_show(FULL_SCREEN_DISPLAY); }

void resume_show() { resume_show(FULL_SCREEN_DISPLAY); }
