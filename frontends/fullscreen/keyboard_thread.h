// The full-screen program's keyboard thread: every 32 ms it takes a waiting key and acts on it.
#pragma once

#include <thread>

// Starts the thread; it runs until the process ends.
std::thread start_keyboard_thread();
// What one key does (the letter in either case); the thread calls it for every key it reads.
void handle_key(int key);
