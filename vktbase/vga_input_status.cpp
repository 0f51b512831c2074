#include "vktbase/vga_input_status.h"

#include <algorithm>

namespace {

// Refresh k begins at k * 1000 / 70 ms; the retrace is the one whole millisecond that starts in
// [k * 1000 / 70, k * 1000 / 70 + 1), so that every refresh has exactly one.
uint64_t refresh_of(uint64_t now_ms) { return now_ms * RETRACE_HZ / 1000; }
bool in_retrace(uint64_t now_ms) { return now_ms * RETRACE_HZ % 1000 < RETRACE_HZ; }
uint64_t refresh_start_ms(uint64_t refresh) { return (refresh * 1000 + RETRACE_HZ - 1) / RETRACE_HZ; }

}  // namespace

int64_t retrace_phase(uint64_t now_ms)
{
    return static_cast<int64_t>(refresh_of(now_ms) * 2 + (in_retrace(now_ms) ? 0 : 1));
}

uint64_t next_phase_ms(uint64_t now_ms)
{
    if (in_retrace(now_ms))
        return now_ms + 1;
    return refresh_start_ms(refresh_of(now_ms) + 1);
}

uint8_t input_status_value(uint64_t now_ms)
{
    return in_retrace(now_ms) ? STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_OFF : 0;
}

int64_t phase_seen(int64_t last, int64_t now)
{
    if (last < 0 || now <= last)
        return now;
    const bool last_was_retrace = last % 2 == 0;
    const bool now_is_retrace = now % 2 == 0;
    return last_was_retrace != now_is_retrace ? now : now - 1;
}

bool read_waits(const VgaInputStatus& status, int64_t now)
{
    return status.owed_retraces == 0 && now == status.last_phase;
}

bool read_sees_retrace(VgaInputStatus& status, int64_t now, bool waited)
{
    if (status.owed_retraces > 0) {
        if (status.owing_after_retrace) {  // the picture after the retrace seen last
            status.owing_after_retrace = false;
            return false;
        }
        status.owing_after_retrace = true;
        if (--status.owed_retraces == 0)
            status.last_phase = now % 2 == 0 ? now : now - 1;  // the latest retrace begun: seen now
        return true;
    }
    const int64_t last = status.last_phase;
    const int64_t seen = phase_seen(last, now);
    const bool retrace = seen % 2 == 0;
    if (waited && last >= 0) {
        const int64_t begun = now / 2 - last / 2;  // retraces begun since the previous read
        const int64_t owed = retrace ? begun - 1 : begun;
        // More than a late wake can explain: the reader was held (a pause) or the process stalled, and
        // a burst of the refreshes it missed would only rush the picture on.
        const int64_t kept = owed > MAX_OWED_RETRACES ? std::min<int64_t>(owed, 1) : owed;
        status.owed_retraces = static_cast<int>(std::max<int64_t>(kept, 0));
        status.owing_after_retrace = retrace;
    }
    status.last_phase = seen;
    return retrace;
}

uint8_t input_status_seen(bool retrace)
{
    return retrace ? STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_OFF : 0;
}

int64_t refresh_at(uint64_t now_ms)
{
    return static_cast<int64_t>(refresh_of(now_ms));
}
