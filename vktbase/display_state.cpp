#include "vktbase/display_state.h"

DisplayState& display_state()
{
    // Never destroyed: the scan-out thread may still read it while the process exits.
    static DisplayState* state = new DisplayState;
    return *state;
}
