// Float-to-integer conversion of the engine: truncation toward zero. A value with no 32-bit integer
// (NaN, infinite or out of range, as from a degenerate camera) gives INT32_MIN, as the processor's own
// truncating conversion does, instead of undefined behaviour.
#pragma once

#include <cstdint>

inline int32_t truncate_to_int(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}
