/* retrace_count [SECONDS]: polls the emulated VGA's input status 1 (INP8(0x3DA)) for SECONDS (10) on the
 * real clock, as a program's retrace wait does, and prints the rising edges of the vertical retrace bit
 * it saw and their rate. A 70 Hz display gives 70 a second; a loop that misses retraces sees fewer.
 * Written in C against the library's C exports, as a program of the time would be. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

extern uint16_t INP8(uint16_t port);

static double seconds_now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (seconds <= 0) {
        fprintf(stderr, "usage: retrace_count [SECONDS]\n");
        return 2;
    }
    long reads = 0, rises = 0;
    int was_set = (INP8(0x3DA) & 0x08) != 0;
    const double start = seconds_now();
    double now = start;
    while (now - start < seconds) {
        int set = (INP8(0x3DA) & 0x08) != 0;
        ++reads;
        rises += set && !was_set;
        was_set = set;
        now = seconds_now();
    }
    printf("%ld retraces in %.2f s (%.2f a second), %ld reads\n", rises, now - start, rises / (now - start), reads);
    return 0;
}
