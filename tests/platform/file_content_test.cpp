// Whole-file loads: files of every size are read with their bytes into a buffer with a spare byte;
// folders and missing files are refused; appends create the file and never write a folder.
#include "platform/file_io.h"
#include "platform/file_content.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
std::string Bytes(size_t n)
{
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(i * 7 + 3);
    return text;
}
} // namespace

TEST(FileContent, FilesOfEverySizeAreReadWithTheirBytesAndASpareByte)
{
    TempDir dir;
    const std::string path = dir.Path() + "/data.bin";
    // Either side of a page and of 256 KB, and past 1 MB.
    const size_t sizes[] = {1, 4095, 4096, 4097, 256 * 1024 - 1, 256 * 1024, (1u << 20) + 3};
    for (const size_t size : sizes)
    {
        const std::string text = Bytes(size);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        FILE_CONTENT content;
        ASSERT_TRUE(LoadFileContent(path.c_str(), &content)) << size;
        ASSERT_EQ(content.size, size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.data), content.size), text) << size;
        content.data[size] = 0; // the spare byte belongs to the buffer
        std::free(content.data);
    }
}

TEST(FileContent, EmptyFilesAreReadIntoAValidBufferFoldersAndMissingFilesAreRefused)
{
    TempDir dir;
    const std::string empty = dir.Path() + "/empty.bin";
    std::ofstream(empty, std::ios::binary).flush();
    FILE_CONTENT content;
    ASSERT_TRUE(LoadFileContent(empty.c_str(), &content));
    EXPECT_EQ(content.size, 0u);
    EXPECT_NE(content.data, nullptr);
    std::free(content.data);
    for (const std::string& bad : {dir.Path(), dir.Path() + "/missing.bin"})
    {
        EXPECT_FALSE(LoadFileContent(bad.c_str(), &content)) << bad;
        EXPECT_EQ(content.data, nullptr);
        EXPECT_EQ(content.size, 0u);
    }
}

TEST(FileContent, AppendCreatesTheFileAddsToItAndNeverWritesAFolder)
{
    TempDir dir;
    const std::string path = dir.Path() + "/log.txt";
    EXPECT_TRUE(AppendToFile(path.c_str(), "one\n", 4));
    EXPECT_TRUE(AppendToFile(path.c_str(), "two\n", 4));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one\ntwo\n");
    EXPECT_FALSE(AppendToFile(dir.Path().c_str(), "x", 1));
    struct stat st;
    ASSERT_EQ(stat(dir.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
