// The one way the show ends on an error.
//
// Every error end goes through here, in the same order: the display back to text mode when asked (so
// that the message lands on the console, not under a full-screen picture), the message on standard
// output, flushed, and the exit code. The quick exits on a kill key are no errors and do not come here.
#pragma once

// Exit codes of an error end: 1 for broken or missing data and the start-up of the toolkit and sound,
// 2 for sound output or timer devices that do not start.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_DEVICE_FAILED = 2;

// What switches the display back to text mode; the toolkit registers it, since this layer sits below it.
// Without one, an end that asks for text mode leaves the display as it is.
using RestoreTextMode = void (*)();
void set_fatal_exit_text_mode(RestoreTextMode restore);

// Ends the process with exit_code after writing message (exactly as given) on standard output; an empty
// message is for an end whose message has already been shown (a message box, or a note read with a key).
[[noreturn]] void fatal_exit_with(int exit_code, bool restore_text, const char* message);

// Ends the process with exit code 1 after printing a fatal message on standard output, switching the
// display back to text mode first when asked.
[[noreturn]] void fatal_exit(bool restore_text, const char* format, ...) __attribute__((format(printf, 2, 3)));
