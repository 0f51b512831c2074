// Relative thread priorities as far as an unprivileged process can set them: a thread can lower its own
// priority (raise its nice value) but not raise it above the process's.
#pragma once

// Lowers the calling thread's priority by steps nice levels; no effect where the system refuses.
void lower_thread_priority(int steps);
