/*
 * Formats an error message in full, then hands it to the one function that ends the process; the
 * text-mode hook is a process-wide pointer, null until registered.
 */
#include "formats/fatal_exit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

RestoreTextMode g_restore_text_mode = nullptr;

}  // namespace

void set_fatal_exit_text_mode(RestoreTextMode restore) { g_restore_text_mode = restore; }

void fatal_exit_with(int exit_code, bool restore_text, const char* message)
{
    if (restore_text && g_restore_text_mode)
        g_restore_text_mode();
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(exit_code);
}

void fatal_exit(bool restore_text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up its list, so it gets a copy.
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length means a formatting error; unclamped it would become a huge size.
    std::string message(static_cast<size_t>(std::max(length, 0)), '\0');
    // Without the + 1 for the NUL, the last character would be cut.
    std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    va_end(arguments);
    fatal_exit_with(EXIT_FAILED, restore_text, message.c_str());
}
