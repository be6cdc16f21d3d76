// CLog: exact bytes of banners and lines, appending across runs, silence when log.txt can't be opened.
#include "core/log.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

namespace
{
const char* kStartRe = "\n===============Start \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d===============\n";
const char* kEndRe = "\n===============End \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d===============\n";
} // namespace

// The singleton's constructor writes the Start banner once per process; the test runner starts one
// process per test, so the first use here writes it into this test's folder.
TEST(Log, RunIsFramedAndLinesAreExact)
{
    TempDir dir;
    CLog& log = CLog::Instance();
    log.Error("Nelze nastavit PixelFormat.");
    log.Info("Version: %d.%d", 3, 3);
    log.Print("plain %s", "text");
    log.Error("two\nlines");
    log.End();
    const std::string text = ReadLog(dir);
    const std::string body = "<!> Nelze nastavit PixelFormat. <>\n"
                             "<#> Version: 3.3 <>\n"
                             "plain text\n"
                             "<!> two\nlines <>\n";
    EXPECT_TRUE(std::regex_match(
        text, std::regex(std::string(kStartRe) +
                         std::regex_replace(body, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + kEndRe)))
        << text;

    // A second run appends: the file now holds two End banners after the one Start of this process.
    log.Info("again");
    log.End();
    const std::string twice = ReadLog(dir);
    EXPECT_EQ(twice.rfind(text, 0), 0u);
    EXPECT_TRUE(
        std::regex_match(twice.substr(text.size()), std::regex(std::string("<#> again <>\n") + kEndRe)));

    log.Restart();
    EXPECT_EQ(ReadLog(dir), "\n===============Restart===============\n");
}

TEST(Log, UnopenableFileSilencesEveryWrite)
{
    TempDir dir;
    // As root a read-only file is still writable, so make log.txt a folder.
    ASSERT_EQ(mkdir("log.txt", 0755), 0);
    CLog& log = CLog::Instance();
    log.Error("lost %d", 1);
    log.Info("lost");
    log.Print("lost");
    log.End();
    struct stat st;
    ASSERT_EQ(stat("log.txt", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Log, ErrorLinesAreEchoedToStandardError)
{
    TempDir dir;
    testing::internal::CaptureStderr();
    CLog::Instance().Error("missing %s", "thing");
    CLog::Instance().Info("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<!> missing thing <>\n");
}
