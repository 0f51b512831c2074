/*
 * Sets thread names and reads them back from Linux's /proc, so the checks compare what the kernel
 * holds.
 */
#include "platform/thread_name.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

std::string comm_of(long thread_id)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread_id) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string name_in_own_thread(const char* name)
{
    std::string seen;
    std::thread([&] {
        name_this_thread(name);
        // Read while the thread still runs, as its /proc entry goes when it ends.
        seen = comm_of(syscall(SYS_gettid));
    }).join();
    return seen;
}

}  // namespace

TEST(ThreadName, NamesTheCallingThreadKeepingFifteenCharacters)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    // The second name has exactly 15 characters and stays whole; the third loses "-and-more".
    for (const Case& c : {Case{"show-morph", "show-morph"}, Case{"show-planetscan", "show-planetscan"},
                          Case{"show-planetscan-and-more", "show-planetscan"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_in_own_thread(c.name), c.shown);
    }
}

TEST(ThreadName, TheMainThreadKeepsTheProgramsName)
{
    // On Linux the main thread's id equals the process id.
    const std::string before = comm_of(getpid());
    name_this_thread("show-road");
    EXPECT_EQ(comm_of(getpid()), before);
}
