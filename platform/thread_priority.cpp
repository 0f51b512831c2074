#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void lower_thread_priority(int steps)
{
    // On Linux the nice value belongs to the thread when it is set through the thread's id.
    auto thread_id = static_cast<id_t>(syscall(SYS_gettid));
    int current = getpriority(PRIO_PROCESS, thread_id);
    setpriority(PRIO_PROCESS, thread_id, current + steps);
}
