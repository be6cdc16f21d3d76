// Whole-file loads: a file from the given size on is mapped, a smaller one read, both with the same
// bytes; folders and missing files are refused; appends create the file and never write a folder.
#include "platform/file_io.h"
#include "platform/file_map.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// Writes files into a temporary folder and reads them back through the whole-file loader, once
// below and once above the mapping threshold. Bytes supplies a pattern that repeats only every 256
// bytes (3, 10, 17 and so on), so shifted content is noticed. Each successful load must be paired
// with Give.
std::string Bytes(size_t n)
{
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(i * 7 + 3);
    return text;
}

// The content belongs to the caller, and the mapped flag decides how it is released: a mapping
// needs its size to be unmapped, a read buffer comes from malloc. Mixing the two up would be
// undefined behaviour.
void Give(const FILE_CONTENT& content)
{
    if (content.mapped)
        UnmapFileView(content.data, content.size);
    else
        std::free(const_cast<uint8_t*>(content.data));
}
} // namespace

TEST(FileMap, FilesAtOrAboveTheSizeAreMappedSmallerOnesReadWithTheSameBytes)
{
    TempDir dir;
    const std::string path = dir.Path() + "/data.bin";
    const std::string text = Bytes(5000);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load.
    std::ofstream(path, std::ios::binary) << text;
    struct CASE
    {
        // The threshold is inclusive: 5000 bytes with mapFrom 5000 are mapped, with 5001 they are
        // read.
        size_t mapFrom;
        bool mapped;
    } cases[] = {{4999, true}, {5000, true}, {5001, false}, {1u << 20, false}};
    for (const CASE& c : cases)
    {
        FILE_CONTENT content;
        ASSERT_TRUE(LoadFileContent(path.c_str(), c.mapFrom, &content)) << c.mapFrom;
        EXPECT_EQ(content.mapped, c.mapped) << c.mapFrom;
        ASSERT_EQ(content.size, text.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.data), content.size), text) << c.mapFrom;
        Give(content);
    }
}

TEST(FileMap, EmptyFilesAreReadIntoAValidBufferFoldersAndMissingFilesAreRefused)
{
    TempDir dir;
    const std::string empty = dir.Path() + "/empty.bin";
    std::ofstream(empty, std::ios::binary).flush();
    FILE_CONTENT content;
    // Size 0 reaches the threshold 0, yet a mapping of length zero is not possible, so the file
    // has to be read.
    ASSERT_TRUE(LoadFileContent(empty.c_str(), 0, &content));
    EXPECT_FALSE(content.mapped);
    EXPECT_EQ(content.size, 0u);
    EXPECT_NE(content.data, nullptr);
    Give(content);
    // content still holds the released pointer from above, so each refusal must clear the fields.
    for (const std::string& bad : {dir.Path(), dir.Path() + "/missing.bin"})
    {
        EXPECT_FALSE(LoadFileContent(bad.c_str(), 0, &content)) << bad;
        EXPECT_EQ(content.data, nullptr);
        EXPECT_EQ(content.size, 0u);
    }
}

TEST(FileMap, AppendCreatesTheFileAddsToItAndNeverWritesAFolder)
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
