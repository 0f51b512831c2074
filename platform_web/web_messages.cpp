// Message boxes and console keys in the browser: boxes are written on the page; the console has no keys
// (the page's own keys pause and resume the show).
#include "platform/console_keys.h"
#include "platform/message_box.h"

#include "platform_web/web_page.h"

void show_message_box(const char* title, const char* text)
{
    page_message(title, text);
}

void open_console_keys() {}

bool key_waiting()
{
    return false;
}

int read_key()
{
    return -1;
}
