// POSIX whole-file loads: open, fstat, then mmap (pages faulted in at once) or read, close.
#include "platform/file_map.h"

#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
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

// Reads exactly bytes bytes of fd into a new buffer of bytes + 1; false when the file ends earlier.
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

bool LoadFileContent(const char* path, size_t mapFrom, FILE_CONTENT* content)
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
    if (bytes > 0 && bytes >= mapFrom)
    {
        void* view = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (view != MAP_FAILED)
        {
            close(fd);
            content->data = static_cast<const uint8_t*>(view);
            content->size = bytes;
            content->mapped = true;
            return true;
        }
        // Not mappable (some file systems): read as a small file is.
    }
    uint8_t* data = ReadAll(fd, bytes);
    close(fd);
    if (!data)
        return false;
    content->data = data;
    content->size = bytes;
    return true;
}

void UnmapFileView(const void* view, size_t size)
{
    if (view)
        munmap(const_cast<void*>(view), size);
}
