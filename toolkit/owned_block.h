// A block that a record owns: the parts keep their pictures and tables in records that live as long as
// the program, and a part may be left at any sleep or poll (a seek), so each record must be able to let
// go of what it holds at any point.
#pragma once

#include "toolkit/graphics.h"

// Setting it frees the block it held before, reset() frees it (again: nothing), and it reads as the plain
// pointer the drawing calls take.
class OwnedBlock {
public:
    OwnedBlock() = default;
    OwnedBlock& operator=(Block* block)
    {
        owned_.reset(block);
        return *this;
    }
    operator Block*() const { return owned_.get(); }
    Block* operator->() const { return owned_.get(); }
    Block* get() const { return owned_.get(); }
    void reset() { owned_.reset(); }

private:
    BlockPtr owned_;
};

// An owned block is freed by reset(), never by hand.
void free_block(const OwnedBlock&) = delete;
