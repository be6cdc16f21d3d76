// The file layer's current-directory call: the Win32 contract of a result that fits or the size needed.
#include "platform/file_io.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Makes and enters a folder below the temporary one whose full path is exactly length characters.
std::string EnterFolderOfLength(const TempDir& dir, size_t length)
{
    const std::string path = dir.Path() + "/" + std::string(length - dir.Path().size() - 1, 'd');
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(chdir(path.c_str()), 0);
    return path;
}
} // namespace

// Regression: a folder path longer than the buffer came back cut to fit, and callers later changed
// into the cut path (a parent folder).
TEST(FileIo, RegressionCurrentDirectoryThatDoesNotFitIsAnErrorWithTheSizeNeeded)
{
    TempDir dir;
    const size_t kBuffer = 128;
    const struct
    {
        size_t length;
        bool fits;
    } rows[] = {{127, true}, {128, false}, {200, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.length);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        const std::string path = EnterFolderOfLength(dir, row.length);
        char buffer[kBuffer];
        std::fill(buffer, buffer + kBuffer, 'x');
        const unsigned result = GetCurrentDirectory(kBuffer, buffer);
        if (row.fits)
        {
            EXPECT_EQ(result, row.length);
            EXPECT_EQ(std::string(buffer), path);
        }
        else
        {
            EXPECT_EQ(result, row.length + 1) << "the size needed, terminator included";
            EXPECT_STREQ(buffer, "") << "no cut path";
        }
        EXPECT_EQ(GetCurrentDirectory(0, nullptr), row.length + 1);
    }
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}
