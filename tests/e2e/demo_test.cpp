// The whole demo as a user runs it: the real program in a copy of the generated run folder, on its own
// Xvfb, driven with keys and the mouse through XTEST. The log's order from Start to End banner, the
// view reacting to F2, W/A/S/D, R and the mouse, every data file missing in turn, and a long run
// under the sanitizers (their options are inherited from the test's environment).
#include "support/child_process.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"
#include "support/log_text.h"
#include "e2e/run_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const char* kProgram = ANIM_BIN_DIR "/animdemo";
const char* kTitle = "OpenGL 3.3";
const double kStartSeconds = 150; // a sanitizer build on a software renderer loads slowly
const double kEndSeconds = 60;
// The client area of the run folder's config.ini, at screen position (100, 100).
const int kWidth = 800;
const int kHeight = 600;

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class DemoProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        ASSERT_TRUE(CopyRunFolder(dir.Path())) << "no run folder at " << ANIM_RUN_DIR;
    }

    void Start()
    {
        ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", x.Display()}}));
        window = x.FindWindow(kTitle, kStartSeconds);
        ASSERT_NE(window, 0u) << "no window; stderr:\n" << program.Stderr();
    }

    // Escape held until the program ends (a tap drained between two frames is never seen).
    int Stop()
    {
        x.KeyDown("Escape");
        const int status = program.Wait(kEndSeconds);
        x.KeyUp("Escape");
        return status;
    }

    // A key held long enough for several frames to see it.
    void Tap(const std::string& key, double seconds = 0.3)
    {
        x.KeyDown(key);
        Sleep(seconds);
        x.KeyUp(key);
    }

    // The client area's pixels, RGB, top row first.
    std::vector<std::uint8_t> Shot()
    {
        const std::string file = dir.Path() + "/shot.rgb";
        x.Command("import -window root -crop " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                  "+100+100 +repage -depth 8 rgb:" + file);
        const std::string bytes = dir.ReadFile("shot.rgb");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    // Share of the pixels that changed visibly between two shots (0 to 1).
    static double Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        const size_t n = static_cast<size_t>(kWidth) * kHeight;
        if (a.size() != n * 3 || b.size() != n * 3)
            return -1.0;
        size_t changed = 0;
        for (size_t i = 0; i < n * 3; i += 3)
            if (Differs(a, b, i))
                ++changed;
        return static_cast<double>(changed) / static_cast<double>(n);
    }

    // Waits until the path camera visibly flies (the first frames of a sanitizer build on a software
    // renderer may take a while); the share of the view that changed in the last half second.
    double WaitForFlight()
    {
        double flown = 0.0;
        auto previous = Shot();
        for (int i = 0; i < 60 && flown <= 0.1; ++i)
        {
            Sleep(0.5);
            auto next = Shot();
            flown = Changed(previous, next);
            previous = std::move(next);
        }
        return flown;
    }

    // The pixels that change by themselves while the camera rests (the animated models), from a few
    // shots taken over two seconds; share is their part of the view.
    struct REST
    {
        std::vector<bool> mask;
        double share = 0.0;
        std::vector<std::uint8_t> last;
    };
    REST Rest()
    {
        REST r;
        r.mask.assign(static_cast<size_t>(kWidth) * kHeight, false);
        std::vector<std::uint8_t> previous = Shot();
        for (int i = 0; i < 5; ++i)
        {
            Sleep(0.4);
            std::vector<std::uint8_t> next = Shot();
            if (next.size() == previous.size() && next.size() == r.mask.size() * 3)
                for (size_t p = 0; p < r.mask.size(); ++p)
                    if (Differs(previous, next, p * 3))
                        r.mask[p] = true;
            previous = std::move(next);
        }
        r.share = static_cast<double>(std::count(r.mask.begin(), r.mask.end(), true)) / r.mask.size();
        r.last = std::move(previous);
        return r;
    }

    static bool Differs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, size_t i)
    {
        return std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 48;
    }

    // Share of the view that changed between two shots outside the masked pixels.
    static double ChangedOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                 const std::vector<bool>& mask)
    {
        if (a.size() != mask.size() * 3 || b.size() != a.size())
            return -1.0;
        size_t changed = 0;
        for (size_t p = 0; p < mask.size(); ++p)
            if (!mask[p] && Differs(a, b, p * 3))
                ++changed;
        return static_cast<double>(changed) / static_cast<double>(mask.size());
    }

    // Looks at the view every 0.3 s, for a few seconds, until share(shot) exceeds above: a loaded
    // machine may take most of a second for a frame. The last shot and its share.
    struct LOOK
    {
        std::vector<std::uint8_t> shot;
        double share = -1.0;
    };
    template <typename SHARE> LOOK LookAgain(SHARE share, double above)
    {
        LOOK look;
        for (int i = 0; i < kLooks && look.share <= above; ++i)
        {
            Sleep(kLookSeconds);
            look.shot = Shot();
            look.share = share(look.shot);
        }
        return look;
    }
    static constexpr int kLooks = 20;
    static constexpr double kLookSeconds = 0.3;

    std::string Log() const { return ReadLog(dir); }

    // Status 0 and no sanitizer report on stderr.
    void ExpectExitWithoutReports(int status)
    {
        EXPECT_EQ(status, 0) << "stderr:\n" << program.Stderr();
        const std::string err = program.Stderr();
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: LeakSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
    }

    void ExpectCleanEnd(int status)
    {
        ExpectExitWithoutReports(status);
        const std::string log = Log();
        const size_t end = log.rfind("\n===============End ");
        EXPECT_NE(end, std::string::npos) << "no End banner";
        EXPECT_LT(log.rfind("Destroying Controller - path2_camera"), end)
            << "the scene goes before the End banner";
    }

    XvfbServer x;
    TempDir dir;
    ChildProcess program;
    unsigned long window = 0;
};
} // namespace

TEST_F(DemoProgram, LogRunsFromStartBannerThroughLoadingAndTeardownToEndBanner)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Sleep(2.0);
    EXPECT_TRUE(program.Running());
    ExpectCleanEnd(Stop());

    // Each expected line must come after the one before it.
    const std::vector<std::string> expected = {
        "===============Start ",
        "----- OpenGL info -----",
        "<#> Creating ShaderProgram 1 (SimpleLine.frag SimpleLine.vert) <>",
        "<#> Creating ShaderProgram 2 (default.frag default.vert) <>",
        "<#> Creating ShaderProgram 3 (Font.frag Font.vert) <>",
        "<#> Creating ShaderProgram 4 (skinned.frag skinned.vert) <>",
        "<#> Creating ShaderProgram 5 (morph.frag morph.vert) <>",
        "<#> Creating ShaderProgram 6 (color_model.frag color_model.vert) <>",
        "<#> Adding model scena.xq2 ... <>",
        "<#> Adding model mocap2.xq2 ... <>",
        "<#> Loading animation walk.xqa. <>",
        "<#> Loading animation run.xqa. <>",
        "<#> Loading animation idle1.xqa. <>",
        "<#> Loading animation hello.xqa. <>",
        "<#> Adding model morph1.xq2 ... <>",
        "<#> Adding morph target file targets.xq2morph ... <>",
        "<#> Creating Controller - action1 (CControllerTrigger) <>",
        "<#> Creating Controller - action2 (CControllerTrigger) <>",
        "<#> Creating Controller - path1_skinned (CControllerLinearPath) <>",
        "<#> Creating Controller - path2_camera (CControllerLinearPath) <>",
        "<#> Adding model T34_ao.xq2 ... <>",
        "<#> Destroying Controller - action1 (CControllerTrigger) <>",
        "<#> Destroying Controller - action2 (CControllerTrigger) <>",
        "<#> Destroying Controller - path1_skinned (CControllerLinearPath) <>",
        "<#> Destroying Controller - path2_camera (CControllerLinearPath) <>",
        "<#> CTextureManager::Release - textury smazany <>",
        "<#> MODEL_MANAGER - modely smazany <>",
        "===============End ",
    };
    const std::vector<std::string> lines = Lines(Log());
    size_t at = 0;
    for (const std::string& want : expected)
    {
        size_t i = at;
        while (i < lines.size() && lines[i].rfind(want, 0) != 0)
            ++i;
        EXPECT_LT(i, lines.size()) << "missing, or out of order: " << want;
        if (i < lines.size())
            at = i + 1;
    }
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << "no error with every file in place:\n" << Log();
}

TEST_F(DemoProgram, KeysAndMouseMoveTheView)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Path mode: the camera flies on by itself.
    EXPECT_GT(WaitForFlight(), 0.1) << "the path camera moves";

    // F2: the free camera stays where the path left it while no key is held and the mouse rests;
    // only the animated models change (the tank's colour may fill much of the view).
    Tap("F2");
    Sleep(0.5);
    REST rest = Rest();
    EXPECT_LT(rest.share, 0.6) << "the free camera rests";

    // Each input changes the view beyond what the animation changes at rest. The step per frame is
    // the frame rate / 10, so the distance a held key flies grows with the square of the frame rate:
    // a fast machine flew out of the village into empty sky within a second, where turning and
    // strafing change nothing, and a slow one moves little. So a key is held in short pushes until
    // the view has changed (at most for the time below), which keeps the camera near the village
    // at any speed; a push shorter than a frame still counts for the next one.
    const double moved = 0.01;
    const double push = 0.1; // seconds a key is held at a time
    struct STEP
    {
        const char* what;
        const char* key;   // held in pushes for at most the time below, or null
        const char* mouse; // xdotool mouse command, or null
        double seconds;
    };
    // The mouse moves relative to where the camera keeps re-centring the cursor, as a mouse does
    // (SDL refreshes its global cursor position on relative motion). It moves in up to four pushes,
    // as a hand does: a push that lands between a frame's messages and its re-centring is lost (the
    // cursor goes back to the centre before the motion is read), which a busy machine makes likely
    // enough for a single push to be lost now and then.
    const STEP steps[] = {
        {"W flies forward", "w", nullptr, 3.0},
        {"the mouse turns the view", nullptr, "xdotool mousemove_relative -- 50 0", 0.5},
        {"A moves sideways", "a", nullptr, 3.0},
        {"D moves the other way", "d", nullptr, 3.0},
        {"S backs off", "s", nullptr, 3.0},
        {"R goes back to the origin", "r", nullptr, 0.3},
    };
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.what);
        auto changedFromRest = [&rest](const std::vector<std::uint8_t>& shot)
        { return ChangedOutside(rest.last, shot, rest.mask); };
        const int pushes = step.mouse ? 4 : static_cast<int>(std::lround(step.seconds / push));
        const double pushSeconds = step.seconds / pushes;
        double changed = 0.0;
        for (int i = 0; i < pushes && changed <= moved; ++i)
        {
            if (step.key)
                Tap(step.key, pushSeconds);
            if (step.mouse)
            {
                x.Command(step.mouse);
                Sleep(pushSeconds);
            }
            changed = changedFromRest(Shot());
        }
        if (changed <= moved)
            changed = LookAgain(changedFromRest, moved).share;
        EXPECT_GT(changed, moved) << step.what;
        // Resting again: in particular a single mouse displacement turns the view once, not on and on.
        rest = Rest();
        EXPECT_LT(rest.share, 0.6) << "the view rests after: " << step.what;
    }

    // F2 again: the path camera resumes and flies on. Each look compares the view with the one
    // about a second before it, once both have left the free camera's view.
    Tap("F2");
    struct TIMED
    {
        std::chrono::steady_clock::time_point when;
        std::vector<std::uint8_t> shot;
    };
    std::vector<TIMED> shots;
    auto flown = [&](const std::vector<std::uint8_t>& shot)
    {
        if (ChangedOutside(rest.last, shot, rest.mask) <= moved)
            return 0.0; // still the free camera's view
        const auto now = std::chrono::steady_clock::now();
        double share = 0.0;
        for (auto earlier = shots.rbegin(); earlier != shots.rend(); ++earlier)
            if (now - earlier->when >= std::chrono::seconds(1))
            {
                share = Changed(earlier->shot, shot);
                break;
            }
        shots.push_back({now, shot});
        return share;
    };
    EXPECT_GT(LookAgain(flown, 0.1).share, 0.1) << "the path camera flies again";

    ExpectCleanEnd(Stop());
}

TEST_F(DemoProgram, F3ShowsTheControllerListOverTheScene)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    WaitForFlight();
    Tap("F2"); // the free camera rests, so only the animation and the list change the picture
    Sleep(1.0);
    REST rest = Rest();
    EXPECT_LT(rest.share, 0.6) << "the free camera rests";
    const double panel = 0.02;
    Tap("F3");
    const LOOK listed = LookAgain([&rest](const std::vector<std::uint8_t>& shot)
                                  { return ChangedOutside(rest.last, shot, rest.mask); },
                                  panel);
    EXPECT_GT(listed.share, panel) << "the list panel appears";
    Tap("F3");
    const LOOK hidden = LookAgain([&](const std::vector<std::uint8_t>& shot)
                                  { return ChangedOutside(listed.shot, shot, rest.mask); },
                                  panel);
    EXPECT_GT(hidden.share, panel) << "and goes again";
    EXPECT_LT(ChangedOutside(rest.last, hidden.shot, rest.mask), panel) << "leaving the scene as it was";
    EXPECT_TRUE(program.Running());
    ExpectCleanEnd(Stop());
}

TEST_F(DemoProgram, LongRunUnderTheSanitizersEndsCleanly)
{
    // The sanitizer build draws about 20 to 30 frames a second here: this is 600 frames or more.
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int i = 0; i < 6; ++i)
    {
        Sleep(5.0);
        ASSERT_TRUE(program.Running()) << program.Stderr();
    }
    ExpectCleanEnd(Stop());
}

class DemoWithoutFile : public DemoProgram, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(DemoWithoutFile, StillStartsRunsAndEndsAndTheLogNamesIt)
{
    const std::string rel = GetParam();
    ASSERT_TRUE(fs::remove(fs::path(dir.Path()) / rel)) << rel;
    ASSERT_NO_FATAL_FAILURE(Start());
    Sleep(1.5);
    EXPECT_TRUE(program.Running()) << program.Stderr();
    ExpectCleanEnd(Stop());

    // An error line names the file, or follows the line that does.
    const std::string name = fs::path(rel).filename().string();
    const std::vector<std::string> lines = Lines(Log());
    bool reported = false;
    for (size_t i = 0; i < lines.size() && !reported; ++i)
    {
        const bool error = lines[i].rfind("<!>", 0) == 0;
        if (error && lines[i].find(name) != std::string::npos)
            reported = true;
        else if (error && i > 0 && lines[i - 1].find(name) != std::string::npos)
            reported = true;
    }
    EXPECT_TRUE(reported) << name << " is not reported missing:\n" << Log();
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, DemoWithoutFile, ::testing::ValuesIn(RunFolderFiles()), ParamName);

// Regression: a quick tap of Escape (press and release together) while a frame took long arrived as
// two messages the loop handled before the next frame, which then saw the key up: under load about
// half the taps were ignored. Large frames on the software renderer keep every frame slow here.
TEST_F(DemoProgram, RegressionEscapeTappedDuringSlowFramesEndsTheProgram)
{
    dir.WriteFile("config.ini", "[Grafika]\nsirka 1920\nvyska 1536\nbpp 32\nfullscreen 0\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    Sleep(1.0);
    ASSERT_TRUE(program.Running());
    x.Command("xdotool key --delay 0 Escape"); // press and release back to back
    ExpectCleanEnd(program.Wait(kEndSeconds));
}

namespace
{
// A file the program reads through a named pipe in its place: the first half of its bytes go as soon
// as the program opens it, the rest only after Release, so that a decoder reading it is certainly
// still at work when the test acts. The program ending (or the test giving up) stops the feeding.
class HeldBackFile
{
public:
    HeldBackFile(const std::string& path, std::string bytes) : path(path), bytes(std::move(bytes))
    {
        if (mkfifo(path.c_str(), 0644) == 0)
            thread = std::thread([this] { Feed(); });
    }
    ~HeldBackFile() { Stop(); }
    HeldBackFile(const HeldBackFile&) = delete; // owns its feeding thread
    HeldBackFile& operator=(const HeldBackFile&) = delete;

    bool Made() const { return thread.joinable(); }
    // The program opened the file and took its first half (all but what the pipe buffers).
    bool HalfTaken() const { return halfTaken; }
    // Lets the rest of the bytes go.
    void Release() { released = true; }
    // Ends the feeding; call once the program has ended.
    void Stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }
    // The reader closed the file before it had taken the bytes (valid after Stop).
    bool ClosedEarly() const { return closedEarly; }

private:
    enum class PUSH
    {
        DONE,
        STOPPED,
        CLOSED
    };

    void Feed()
    {
        // A write after the reader closed fails with EPIPE; the signal it raises stays on this thread.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        int fd = -1;
        while (!stopped && fd < 0)
        {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // ENXIO until a reader opens it
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0)
            return;
        size_t done = 0;
        PUSH pushed = Push(fd, done, bytes.size() / 2);
        halfTaken = pushed == PUSH::DONE;
        while (pushed == PUSH::DONE && !released && !stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (pushed == PUSH::DONE)
            pushed = Push(fd, done, bytes.size());
        closedEarly = pushed == PUSH::CLOSED;
        close(fd);
    }

    PUSH Push(int fd, size_t& done, size_t until)
    {
        while (done < until)
        {
            if (stopped)
                return PUSH::STOPPED;
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            const ssize_t wrote = write(fd, bytes.data() + done, until - done);
            if (wrote > 0)
                done += static_cast<size_t>(wrote);
            else if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                return PUSH::CLOSED;
        }
        return PUSH::DONE;
    }

    const std::string path;
    const std::string bytes;
    std::atomic<bool> released{false}, stopped{false}, halfTaken{false}, closedEarly{false};
    std::thread thread;
};
} // namespace

// Regression: SIGTERM during start-up was only turned into a close once the loop ran, so a slow
// load (here every JPEG texture a large picture of 500 scans) kept the program going to its end.
// The request now stops the load: the first model's textures are cut short, nothing after it loads.
// The scene model's images come through pipes that hold back their second halves until the signal
// is sent, so their decoding is still going then on any machine: the images are read ahead from
// the start, and a plain file of them may be decoded before the model is even announced.
TEST_F(DemoProgram, RegressionTerminationDuringASlowLoadEndsCleanlyWithoutFinishingIt)
{
    const std::string slow = ManyScanJPEG(2048, 2048, 500);
    const std::string sceneModel = dir.ReadFile("scena.xq2");
    std::vector<std::unique_ptr<HeldBackFile>> held;
    int replaced = 0;
    for (const std::string& rel : RunFolderFiles())
        if (rel.rfind("textury/", 0) == 0 && rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".jpg") == 0)
        {
            ++replaced;
            if (sceneModel.find(rel.substr(8)) == std::string::npos)
            {
                dir.WriteFile(rel, slow);
                continue;
            }
            const fs::path file = fs::path(dir.Path()) / rel;
            ASSERT_TRUE(fs::remove(file)) << rel;
            held.push_back(std::make_unique<HeldBackFile>(file.string(), slow));
            ASSERT_TRUE(held.back()->Made()) << rel;
        }
    ASSERT_GE(replaced, 2) << "the run folder's models use JPEG textures";
    ASSERT_FALSE(held.empty()) << "the scene model uses JPEG textures";
    ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", x.Display()}}));
    // The first model is announced, so its textures are asked for next, and one of them is half read.
    const auto halfTaken = [&held]
    { return std::any_of(held.begin(), held.end(), [](const auto& file) { return file->HalfTaken(); }); };
    bool loading = false;
    for (int i = 0; i < kStartSeconds * 20 && !loading && program.Running(); ++i)
    {
        loading = halfTaken() && Log().find("<#> Adding model scena.xq2 ... <>") != std::string::npos;
        if (!loading)
            Sleep(0.05);
    }
    ASSERT_TRUE(loading) << Log();
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    for (const auto& file : held)
        file->Release();
    const int status = program.Wait(kEndSeconds);
    bool closedEarly = false;
    for (const auto& file : held)
    {
        file->Stop();
        closedEarly = closedEarly || file->ClosedEarly();
    }
    ExpectExitWithoutReports(status);
    EXPECT_TRUE(closedEarly) << "every held-back image was read to its end";
    const std::string log = Log();
    EXPECT_NE(log.find("nenalezena, nastavi se default texture"), std::string::npos)
        << "the texture being read was cut short and replaced by the default\n"
        << log;
    EXPECT_NE(log.find("\n===============End "), std::string::npos) << "no End banner\n" << log;
    EXPECT_EQ(log.find("Adding model mocap2.xq2"), std::string::npos) << "the load went on\n" << log;
    EXPECT_EQ(log.find("Adding model T34_ao.xq2"), std::string::npos) << log;
}
