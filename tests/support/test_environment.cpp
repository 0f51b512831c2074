// Compiled into every test program: the environment its tests expect, set before any test runs, so
// that a test program behaves the same under CTest and when run by hand. Values already set win.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("KESTLE_BIN", KESTLE_TEST_BIN, 0);
        setenv("KESTLE_DATA", KESTLE_TEST_DATA_DIR, 0);
    }
};

const TestEnvironment environment;

}  // namespace
