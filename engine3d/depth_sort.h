// The depth sort of the draw list: far faces first, so that nearer ones are drawn over them.
//
// The order is the Shell sort's (gaps ..., 40, 13, 4, 1; an entry moves before another only when it is
// strictly farther), faces of equal depth included, which that sort leaves in an order of its own that the
// pictures depend on. sort_far_to_near gives exactly that order in linear time; shell_sort_far_to_near is
// the sort itself, kept as the reference and for depths the fast way does not take (NaN).
#pragma once

#include <span>

#include "engine3d/objects.h"

void sort_far_to_near(std::span<DrawListEntry> entries);
void shell_sort_far_to_near(std::span<DrawListEntry> entries);
