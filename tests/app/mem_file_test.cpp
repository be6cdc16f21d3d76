// CMemFile: element reads that stop at the end, the 128-character string buffer, missing files.
#include "app/mem_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

TEST(MemFile, EmptyFileIsExhaustedAtOnce)
{
    TempDir dir;
    dir.WriteFile("empty.bin", "");
    CMemFile f("empty.bin");
    EXPECT_FALSE(f.IsError());
    EXPECT_TRUE(f.IsEOF());
    // Being at the end is not an error: ReadString gives an empty string here, while a file that
    // failed to open gives null.
    ASSERT_NE(f.ReadString(), nullptr);
    EXPECT_STREQ(f.ReadString(), "");
}

TEST(MemFile, PartialElementStopsTheRead)
{
    TempDir dir;
    dir.WriteFile("three.bin", std::string("\x01\x02\x03", 3));
    CMemFile f("three.bin");
    uint16_t v[2] = {0xAAAA, 0xBBBB};
    // The count is in whole elements, not bytes: three bytes hold one 16-bit value, and the odd
    // byte is left for the next read.
    EXPECT_EQ(f.Read(v, 2), 1u);
    EXPECT_EQ(v[0], 0x0201); // little-endian as it lies in the file
    EXPECT_EQ(v[1], 0xBBBB); // untouched
    EXPECT_FALSE(f.IsEOF()); // the cursor stays on the last byte
    uint8_t last = 0;
    EXPECT_EQ(f.Read(&last, 1), 1u);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(f.IsEOF());
}

TEST(MemFile, StringsAndEmptyStrings)
{
    TempDir dir;
    // The explicit length keeps the embedded zeros, which would otherwise end the string after
    // "A". The second zero directly follows the first, hence the empty string in the middle.
    dir.WriteFile("s.bin", std::string("A\0\0BC\0", 6));
    CMemFile f("s.bin");
    EXPECT_STREQ(f.ReadString(), "A");
    EXPECT_STREQ(f.ReadString(), "");
    EXPECT_STREQ(f.ReadString(), "BC");
    EXPECT_TRUE(f.IsEOF());
    EXPECT_STREQ(f.ReadString(), "");
}

TEST(MemFile, LongStringIsCutAndItsRestReadNext)
{
    TempDir dir;
    const std::string longText(130, 'x');
    dir.WriteFile("long.bin", longText + std::string("\0Z\0", 3));
    CMemFile f("long.bin");
    // The 128-character buffer holds 127 characters and a terminator. The remaining 130 - 127 = 3
    // come with the next call, so nothing is lost.
    EXPECT_EQ(std::string(f.ReadString()), std::string(127, 'x'));
    EXPECT_EQ(std::string(f.ReadString()), "xxx");
    EXPECT_STREQ(f.ReadString(), "Z");
}

TEST(MemFile, StringWithoutTerminatorEndsAtTheContent)
{
    TempDir dir;
    dir.WriteFile("u.bin", "abc");
    CMemFile f("u.bin");
    EXPECT_STREQ(f.ReadString(), "abc");
    EXPECT_TRUE(f.IsEOF());
}

TEST(MemFile, MissingFileAndFolderAreErrors)
{
    TempDir dir;
    CMemFile missing("nothing.bin");
    EXPECT_TRUE(missing.IsError());
    // Null tells a failed file apart from an exhausted one, and Read leaves the caller's variable
    // as it was.
    EXPECT_EQ(missing.ReadString(), nullptr);
    int v = 7;
    EXPECT_EQ(missing.Read(&v, 1), 0u);
    EXPECT_EQ(v, 7);

    // Linux lets fopen open a folder for reading, so a successful open alone does not prove there
    // is a file.
    CMemFile folder(".");
    EXPECT_TRUE(folder.IsError());
}

TEST(MemFile, BackslashPathsAreMapped)
{
    TempDir dir;
    ASSERT_EQ(system("mkdir -p sub"), 0);
    dir.WriteFile("sub/f.bin", std::string("\x2A\0\0\0", 4));
    CMemFile f("sub\\f.bin");
    ASSERT_FALSE(f.IsError());
    int32_t v = 0;
    f.Read(&v, 1);
    // The lowest byte comes first, so 2A 00 00 00 is 42, and the four bytes use up the file.
    EXPECT_EQ(v, 42);
    EXPECT_EQ(f.Remaining(), 0u);
}
