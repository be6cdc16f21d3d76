// CMemFile: element reads that stop at the end, the 128-character string buffer, missing files,
// all-or-nothing byte reads, string fields of any length and skipped strings, and files that another
// process shortens while they are read.
#include "core/mem_file.h"
#include "support/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// A second process that cuts a file short and writes its tail back, over and over, until it is
// killed; the file holds a prefix of bytes at every moment.
class CFileShortener
{
public:
    CFileShortener(const char* path, const std::string& bytes)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            close(ready[0]);
            // A test that crashes leaves no writer behind: the child ends with it.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
                _exit(1);
            Run(path, bytes, ready[1]); // never returns
        }
        close(ready[1]);
        char c = 0;
        started = pid > 0 && read(ready[0], &c, 1) == 1; // one cut and restore done
        close(ready[0]);
    }
    ~CFileShortener() { Stop(); }
    CFileShortener(const CFileShortener&) = delete; // owns the process
    CFileShortener& operator=(const CFileShortener&) = delete;

    bool Started() const { return started; }
    // Kills the process; true when it was still cutting and restoring the file until then.
    bool Stop()
    {
        if (pid <= 0)
            return false;
        kill(pid, SIGKILL);
        int status = 0;
        const bool killed =
            waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        pid = -1;
        return killed;
    }

private:
    // In the child: only system calls, then _exit when one fails.
    [[noreturn]] static void Run(const char* path, const std::string& bytes, int ready)
    {
        const off_t size = static_cast<off_t>(bytes.size());
        const off_t cuts[] = {0, 4096, 300001, size / 2, size - 1}; // on and off page boundaries
        const int fd = open(path, O_WRONLY);
        for (unsigned i = 0; fd >= 0; ++i)
        {
            const off_t cut = cuts[i % (sizeof cuts / sizeof cuts[0])];
            const size_t tail = static_cast<size_t>(size - cut);
            if (ftruncate(fd, cut) != 0 ||
                pwrite(fd, bytes.data() + cut, tail, cut) != static_cast<ssize_t>(tail))
                break;
            if (i == 0 && (write(ready, "r", 1) != 1 || close(ready) != 0))
                break;
            usleep(1000); // whole for a while, so that reads also start on the whole file
        }
        _exit(1);
    }

    pid_t pid = -1;
    bool started = false;
};
} // namespace

// The tests write small files into a TempDir, open them by relative name with CMemFile, and check
// both the data returned and where the cursor stopped. Element reads, byte reads and string reads
// of one CMemFile share that cursor, so the order of calls within a test matters: each call starts
// where the previous one ended. Remaining, IsEOF or a follow-up read then shows whether a call
// consumed too much or too little. A file that failed to open is told apart from an empty or
// exhausted one by IsError and by a null ReadString.
TEST(MemFile, EmptyFileIsExhaustedAtOnce)
{
    TempDir dir;
    dir.WriteFile("empty.bin", "");
    CMemFile f("empty.bin");
    EXPECT_FALSE(f.IsError());
    EXPECT_TRUE(f.IsEOF());
    // At the end of an open file ReadString gives an empty string, not null, so callers can use
    // the result directly.
    ASSERT_NE(f.ReadString(), nullptr);
    EXPECT_STREQ(f.ReadString(), "");
}

TEST(MemFile, PartialElementStopsTheRead)
{
    TempDir dir;
    dir.WriteFile("three.bin", std::string("\x01\x02\x03", 3));
    CMemFile f("three.bin");
    uint16_t v[2] = {0xAAAA, 0xBBBB};
    // Read counts whole elements, not bytes: three bytes hold one uint16_t, and the odd byte is
    // not consumed.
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
    // The explicit length keeps the embedded zeros; built from the literal alone, the string would
    // end after "A".
    dir.WriteFile("s.bin", std::string("A\0\0BC\0", 6));
    CMemFile f("s.bin");
    EXPECT_STREQ(f.ReadString(), "A");
    EXPECT_STREQ(f.ReadString(), "");
    EXPECT_STREQ(f.ReadString(), "BC");
    EXPECT_TRUE(f.IsEOF());
    // Past the end the result looks just like a stored empty string, so only IsEOF can tell the
    // two apart.
    EXPECT_STREQ(f.ReadString(), "");
}

TEST(MemFile, LongStringIsCutAndItsRestReadNext)
{
    TempDir dir;
    const std::string longText(130, 'x');
    dir.WriteFile("long.bin", longText + std::string("\0Z\0", 3));
    CMemFile f("long.bin");
    // The 128-character buffer holds 127 characters and a terminator, so 130 characters come out
    // as 127 and then 3. The second call also consumes the zero, which is why "Z" follows and not
    // an empty string.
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
    EXPECT_EQ(missing.ReadString(), nullptr);
    int v = 7;
    EXPECT_EQ(missing.Read(&v, 1), 0u);
    EXPECT_EQ(v, 7);

    // On Linux a folder can be opened for reading, so a successful open alone does not prove that
    // there is a file to load.
    CMemFile folder(".");
    EXPECT_TRUE(folder.IsError());
}

TEST(MemFile, BackslashPathsAreMapped)
{
    TempDir dir;
    ASSERT_EQ(system("mkdir -p sub"), 0);
    dir.WriteFile("sub/f.bin", std::string("\x2A\0\0\0", 4));
    // On POSIX systems a backslash is an ordinary character in a name; unmapped, this would look
    // for one file called "sub\f.bin" in the current folder.
    CMemFile f("sub\\f.bin");
    ASSERT_FALSE(f.IsError());
    int32_t v = 0;
    f.Read(&v, 1);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(f.Remaining(), 0u);
}

TEST(MemFile, ManyElementsInOneReadAndAPartialTail)
{
    TempDir dir;
    std::string bytes;
    for (uint32_t i = 0; i < 1000; ++i)
        bytes.append(reinterpret_cast<const char*>(&i), sizeof i);
    bytes.append("\x07\x08", 2);
    dir.WriteFile("many.bin", bytes);
    CMemFile f("many.bin");
    // There are 200 more slots than the file has elements, and the fill value shows whether the
    // read wrote past the last whole one.
    std::vector<uint32_t> v(1200, 0xDEADBEEF);
    EXPECT_EQ(f.Read(v.data(), v.size()), 1000u);
    // Mismatches are summed so that a broken read gives one failure instead of up to a thousand.
    int wrong = 0;
    for (uint32_t i = 0; i < 1000; ++i)
        wrong += v[i] != i;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(v[1000], 0xDEADBEEF);
    EXPECT_EQ(f.Remaining(), 2u); // the partial element is left
    uint16_t tail = 0;
    EXPECT_EQ(f.Read(&tail, 1), 1u);
    EXPECT_EQ(tail, 0x0807);
}

TEST(MemFile, ReadBytesIsAllOrNothing)
{
    TempDir dir;
    dir.WriteFile("b.bin", "abcdef");
    // A failed read must leave the cursor alone: in the row {7, 6} the first call fails, and the
    // second still gets all six bytes from the start.
    const struct
    {
        size_t first, second; // two reads in a row
        bool firstOk, secondOk;
        size_t remaining;
    } rows[] = {
        {6, 0, true, true, 0},                          // everything, then nothing more is still fine
        {7, 6, false, true, 0},                         // one byte too many changes nothing
        {0, 0, true, true, 6},  {4, 3, true, false, 2}, // the second wants more than is left
        {2, 4, true, true, 0},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.first << " then " << r.second);
        CMemFile f("b.bin");
        char out[8] = "-------";
        EXPECT_EQ(f.ReadBytes(out, r.first), r.firstOk);
        // The second read is placed right behind what the first really copied, so the two together
        // must form a prefix of "abcdef".
        const size_t afterFirst = r.firstOk ? r.first : 0;
        EXPECT_EQ(f.ReadBytes(out + afterFirst, r.second), r.secondOk);
        const size_t copied = afterFirst + (r.secondOk ? r.second : 0);
        EXPECT_EQ(std::string(out, copied), std::string("abcdef", copied));
        EXPECT_EQ(std::string(out + copied), std::string(7 - copied, '-')); // untouched
        EXPECT_EQ(f.Remaining(), r.remaining);
    }
    CMemFile missing("nothing.bin");
    char c = 'q';
    EXPECT_FALSE(missing.ReadBytes(&c, 1));
    // Zero bytes succeed at the end of an open file (the row {6, 0}), but not on a file that
    // failed to open.
    EXPECT_FALSE(missing.ReadBytes(&c, 0));
    EXPECT_EQ(c, 'q');
}

TEST(MemFile, StringIntoFieldCutsAndSkipsToTheTerminator)
{
    TempDir dir;
    const std::string longer(300, 'L'); // longer than ReadString's buffer too
    const struct
    {
        const char* name;
        std::string content;
        size_t fieldSize;
        // True means the terminator was found, even if the text was cut to fit the field; false
        // means the content ended first.
        bool ok;
        std::string field;
        size_t remaining; // after the read; the next byte is then 'N' when bytes are left
    } rows[] = {
        {"fits", std::string("abc\0N", 5), 8, true, "abc", 1},
        {"exactly the field", std::string("abcdefg\0N", 9), 8, true, "abcdefg", 1},
        {"one more than the field", std::string("abcdefgh\0N", 10), 8, true, "abcdefg", 1},
        {"long string", longer + std::string("\0N", 2), 64, true, std::string(63, 'L'), 1},
        {"long string, long field", longer + std::string("\0N", 2), 400, true, longer, 1},
        {"empty string", std::string("\0N", 2), 8, true, "", 1},
        {"one-byte field", std::string("abc\0N", 5), 1, true, "", 1},
        {"no terminator", "abcdefghij", 4, false, "abc", 0},
        {"no bytes", "", 8, false, "", 0},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        dir.WriteFile("s.bin", r.content);
        CMemFile f("s.bin");
        // The filler is not zero, so the terminator that ends the comparison below has to come
        // from ReadStringInto itself.
        std::vector<char> field(r.fieldSize, '#');
        EXPECT_EQ(f.ReadStringInto(field.data(), field.size()), r.ok);
        EXPECT_EQ(std::string(field.data()), r.field);
        EXPECT_EQ(f.Remaining(), r.remaining);
        // Reading 'N' next proves that the cut characters and the terminator were passed over,
        // whereas ReadString leaves the rest for its next call.
        if (r.remaining > 0)
        {
            char next = 0;
            ASSERT_EQ(f.Read(&next, 1), 1u);
            EXPECT_EQ(next, 'N');
        }
    }
    CMemFile missing("nothing.bin");
    char field[4] = "xyz";
    EXPECT_FALSE(missing.ReadStringInto(field, sizeof field));
    // The field is emptied even on failure, so old text such as "xyz" cannot be mistaken for a
    // value that was read.
    EXPECT_STREQ(field, "");
}

TEST(MemFile, SkipStringPassesStringsOfAnyLength)
{
    TempDir dir;
    dir.WriteFile("k.bin", std::string(500, 's') + std::string("\0\0tail", 6));
    CMemFile f("k.bin");
    EXPECT_TRUE(f.SkipString());  // 500 characters and the terminator
    EXPECT_TRUE(f.SkipString());  // the empty string
    // A failed skip still consumes the unterminated characters, unlike a failed ReadBytes, which
    // does not move the cursor.
    EXPECT_FALSE(f.SkipString()); // "tail" has no terminator
    EXPECT_TRUE(f.IsEOF());
    EXPECT_FALSE(f.SkipString());
    CMemFile missing("nothing.bin");
    EXPECT_FALSE(missing.SkipString());
}

// Regression: a file shortened by another process while it was read used to end the program with
// SIGBUS when it was large enough to be mapped. Each open now holds the bytes of the file (all of
// it, or the shorter file it found) or is the usual open error. The kernel's read may meet a cut
// and the rewrite after it and return zeros from the cut on; the file's change time, checked after
// the read, refuses that where kernel timestamps are fine-grained (elsewhere a change within one
// clock tick can pass), so zeros are let through here and counted, while any other byte fails.
TEST(MemFile, FileShortenedWhileReadIsAnOpenErrorOrItsBytesNeverAFault)
{
    TempDir dir;
    std::string bytes(1u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(1 + i % 251); // never zero
    dir.WriteFile("big.bin", bytes);
    CFileShortener shortener("big.bin", bytes);
    ASSERT_TRUE(shortener.Started());
    int whole = 0, shorter = 0, torn = 0, errors = 0;
    for (int i = 0; i < 400; ++i)
    {
        CMemFile f("big.bin");
        if (f.IsError())
        {
            ++errors;
            continue;
        }
        ASSERT_LE(f.Size(), bytes.size()) << i;
        const char* data = reinterpret_cast<const char*>(f.Data());
        if (std::memcmp(data, bytes.data(), f.Size()) != 0)
        {
            ++torn;
            size_t foreign = 0;
            for (size_t k = 0; k < f.Size(); ++k)
                foreign += data[k] != bytes[k] && data[k] != 0;
            ASSERT_EQ(foreign, 0u) << i << ": bytes that were never in the file";
        }
        ++(f.Size() == bytes.size() ? whole : shorter);
    }
    EXPECT_TRUE(shortener.Stop()) << "the second process stopped cutting the file early";
    std::printf("400 opens: %d of the whole size, %d of a shorter file, %d with zeros of a cut, "
                "%d open errors\n",
                whole, shorter, torn, errors);
}
