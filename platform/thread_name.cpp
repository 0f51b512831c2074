/*
 * Keeps the requested name per thread and passes it to the system, except on the main thread,
 * whose id equals the process id.
 */
#include "platform/thread_name.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace {

thread_local char g_asked[16] = {};

}  // namespace

void name_this_thread(const char* name)
{
    std::strncpy(g_asked, name, sizeof g_asked - 1);
    if (syscall(SYS_gettid) == getpid())
        return;
    pthread_setname_np(pthread_self(), g_asked);
}

const char* asked_thread_name()
{
    return g_asked;
}
