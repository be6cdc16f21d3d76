// POSIX whole-file loads: open, fstat, one buffer of the file's size, read into it, fstat again to
// see that the file did not change meanwhile, close.
#include "platform/file_content.h"

#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kMaxSize = 0xFFFFFFFFul;

// The buffered way for files fstat cannot size (devices, pipes): seek to the end for the size, then
// read that much.
bool ReadThroughStdio(const char* path, FILE_CONTENT* content)
{
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || static_cast<unsigned long>(size) > kMaxSize || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return false;
    }
    const size_t bytes = static_cast<size_t>(size);
    uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes + 1));
    const bool ok = data && std::fread(data, 1, bytes, f) == bytes;
    std::fclose(f);
    if (!ok)
    {
        std::free(data);
        return false;
    }
    content->data = data;
    content->size = bytes;
    return true;
}

// Reads exactly bytes bytes of fd into a new buffer of bytes + 1, in as few calls as the kernel
// allows; null when the file ends earlier (shortened since fstat) or a read fails.
uint8_t* ReadAll(int fd, size_t bytes)
{
    uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes + 1));
    if (!data)
        return nullptr;
    size_t done = 0;
    while (done < bytes)
    {
        const ssize_t got = read(fd, data + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            std::free(data);
            return nullptr;
        }
        done += static_cast<size_t>(got);
    }
    return data;
}
} // namespace

bool LoadFileContent(const char* path, FILE_CONTENT* content)
{
    *content = FILE_CONTENT{};
    if (!path)
        return false;
    const int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        close(fd);
        return ReadThroughStdio(path, content);
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxSize)
    {
        close(fd);
        return false;
    }
    const size_t bytes = static_cast<size_t>(st.st_size);
    uint8_t* data = ReadAll(fd, bytes);
    // A file cut and written again during the read can hand back its full size with zeros where
    // the cut was; its change time tells (a change after the first fstat moves it on kernels with
    // fine-grained timestamps, and at least across a clock tick elsewhere).
    struct stat after;
    if (data && (fstat(fd, &after) != 0 || after.st_size != st.st_size ||
                 after.st_ctim.tv_sec != st.st_ctim.tv_sec || after.st_ctim.tv_nsec != st.st_ctim.tv_nsec))
    {
        std::free(data);
        data = nullptr;
    }
    close(fd);
    if (!data)
        return false;
    content->data = data;
    content->size = bytes;
    return true;
}
