// The page runs without threads, and Emscripten's C library leaves out the scheduling calls that only
// make sense with them. The tick clock names them for its native thread, which the page never starts
// (its ticks follow the clock seam); here they refuse, as a system without real-time scheduling would.
#include "platform/thread_name.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

extern "C" int pthread_setschedparam(pthread_t /*thread*/, int /*policy*/, const sched_param* /*param*/)
{
    return EPERM;
}

extern "C" int sched_get_priority_max(int /*policy*/)
{
    errno = EINVAL;
    return -1;
}

// The page's only thread is the browser's: it has no name of its own to take.
void name_this_thread(const char* /*name*/) {}
