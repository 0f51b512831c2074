// kestle-record: renders the show without a display, under the virtual clock.
#include "tools/record/recorder.h"

int main(int argc, char** argv)
{
    RecordOptions options;
    if (!parse_record_options(argc, argv, options))
        return 2;
    record_show(options);
}
