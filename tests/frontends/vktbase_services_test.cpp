// The full-screen library's other services through its exports: the mouse, the screen lock and the modes
// above 320 x 200.
#include "vktbase/vktbase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the library's exports directly and checks return values, printed messages and output
// parameters. The mouse and lock tests first call the services without a full-screen window, then
// open one with VKTSYSTEMFSSetVGA and repeat them. The window is shared library state, so both
// close it again before they end. The last test asks for larger modes that are refused.
TEST(Mouse, OpensOnlyWithTheFullScreenWindowAndReadsWhereThePointerIs)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTBASEminit(), 1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "\n\nMouOpen failed.  rv = 385\n\n\nMouSetDevStatus failed.  rv = 386\n") << "no window, no mouse";
    int32_t x = -1, y = -1, button = -1;
    EXPECT_EQ(mread(&x, &y), 0);
    EXPECT_EQ(x, -1) << "nothing written";
    EXPECT_EQ(mgetevent(&button, &x, &y), 1) << "no mouse: no event can come, so no wait";
    EXPECT_EQ(button, 0);

    ASSERT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTBASEminit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A null pointer for either coordinate makes the read return 0, even while the mouse is open.
    EXPECT_EQ(mread(nullptr, &y), 0);
    EXPECT_EQ(mread(&x, nullptr), 0);
    // The row comes first here, whereas mread takes x first, so 150, 20 reads back as x = 20 and y
    // = 150.
    EXPECT_EQ(msetxy(150, 20), 0) << "row 150, column 20";
    EXPECT_EQ(mread(&x, &y), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(VKTBASEmdeinit(), 0);
    EXPECT_EQ(mread(&x, &y), 0) << "closed again";
    VKTSYSTEMFSExitVGA();
}

TEST(ScreenLock, CallsReturnZeroAndLockingWithWaitingReturnsWhenTheWindowIsBack)
{
    EXPECT_EQ(VKTSYSTEMFSWaitForVideo(), 0) << "no full-screen window: nothing to wait for";
    ASSERT_NE(VKTSYSTEMFSSetVGA(320, 200), nullptr);
    EXPECT_EQ(VKTSYSTEMLockVideo(), 0);
    EXPECT_EQ(VKTSYSTEMUnLockVideo(), 0);
    EXPECT_EQ(VKTSYSTEMFSCheckForEscape(), 0);
    EXPECT_EQ(VKTSYSTEMFSWaitForVideo(), 0);
    EXPECT_EQ(VKTSYSTEMFSExitVGA(), 0);
}

TEST(SvgaModes, AModeTheDisplayDoesNotOfferAt8BitsIsReportedOnce)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(VKTSYSTEMFSSetVGA(640, 480), nullptr);
    EXPECT_EQ(VKTSYSTEMFSSetVGA(800, 600), nullptr);
    // Both requests fail, yet the captured text holds the message a single time.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Cant find the SVGA mode requested");
}

}  // namespace
