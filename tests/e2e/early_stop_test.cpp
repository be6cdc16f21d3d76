// The real program ended by SIGTERM in its first moments after its log begins, while the models
// are still being read ahead on worker threads or adopted one by one: it ends with status 0, its log
// is framed by the Start and End banners, and a skeleton's release line stands only where its load
// line does (a model read ahead and never adopted is dropped without a line).
#include "e2e/run_folder.h"
#include "support/child_process.h"
#include "support/log_text.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* kProgram = ANIM_BIN_DIR "/animdemo";
const double kEndSeconds = 150; // a sanitizer build on a software renderer may still be loading
const char* kSkeletonLoaded = "<#> Loading skeleton from file : ";
const char* kSkeletonReleased = "<#> Skeleton release <>";

// One row: how long after its start the program gets SIGTERM, in seconds.
class EarlyStop : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        ASSERT_TRUE(CopyRunFolder(dir.Path())) << "no run folder at " << ANIM_RUN_DIR;
    }

    XvfbServer x;
    TempDir dir;
    ChildProcess program;
};

TEST_P(EarlyStop, TerminationEndsCleanlyAndASkeletonIsReleasedOnlyWhereItWasLoaded)
{
    ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", x.Display()}}));
    // The moments count from the log's Start banner: the program writes it after installing its
    // termination handlers, while a loaded machine may take longer than the first moment to get
    // the process that far (a SIGTERM before the handlers would kill it, as it kills any program).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kEndSeconds);
    while (ReadLog(dir).find("===============Start ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::duration<double>(GetParam()));
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const int status = program.Wait(kEndSeconds);

    const std::string err = program.Stderr();
    EXPECT_EQ(status, 0) << "stderr:\n" << err;
    EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR: LeakSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;

    const std::string log = ReadLog(dir);
    EXPECT_EQ(log.find("\n===============Start "), 0u) << log;
    EXPECT_NE(log.find("\n===============End "), std::string::npos) << "no End banner\n" << log;
    // Each skeleton loaded (its model adopted by the scene) is released once at the end; one only
    // read ahead leaves neither line.
    const size_t loaded = CountOccurrences(log, kSkeletonLoaded);
    const size_t released = CountOccurrences(log, kSkeletonReleased);
    EXPECT_EQ(released, loaded) << "a \"Skeleton release\" line without its \"Loading skeleton\" line\n"
                                << log;
    if (released > 0)
    {
        EXPECT_LT(log.find(kSkeletonLoaded), log.find(kSkeletonReleased)) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlyStop, ::testing::Values(0.05, 0.1, 0.2, 0.4, 0.8),
                         [](const ::testing::TestParamInfo<double>& info)
                         { return "After" + std::to_string(static_cast<int>(info.param * 1000)) + "ms"; });
} // namespace
