// Thread names as the system's tools show them (top -H, /proc/PID/task/TID/comm): a long run can then
// tell the show thread from the others and see which part it plays.
#pragma once

// Names the calling thread (up to 15 characters are kept). The main thread keeps the program's name,
// since that one names the whole process in ps and top.
void name_this_thread(const char* name);
// The name the calling thread last asked for (as kept: up to 15 characters), also on the main thread,
// which keeps the program's name; "" before any.
const char* asked_thread_name();
