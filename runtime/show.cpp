/*
 * Holds the show's settings: the program, windowed until set, the start part, and the work block
 * pointer, null at first.
 */
#include "runtime/show.h"

namespace {

ShowProgram g_show_program = SHOW_WINDOWED;
int g_start_part = 1;

}  // namespace

Block* work_block = nullptr;

void set_show_program(ShowProgram program) { g_show_program = program; }

ShowProgram show_program() { return g_show_program; }

bool windowed() { return g_show_program == SHOW_WINDOWED; }

void set_show_start_part(int part) { g_start_part = part; }

int show_start_part() { return g_start_part; }
