// Modal message boxes of the windowed program (title, text, one OK button).
#pragma once

// Shows the box and waits until it is dismissed; without a display it writes "title: text" to stderr.
void show_message_box(const char* title, const char* text);
