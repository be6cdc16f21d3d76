// POSIX implementation of the file and folder calls.
#include "platform/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ToNativePath(const char* path)
{
    std::string native = path ? path : "";
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

FILE* OpenFile(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    const std::string native = ToNativePath(path);
    // A mode that writes asks for write access, which the system refuses for a folder by itself
    // (EISDIR); only a read-only open needs the check, and the log saves a call per line.
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    struct stat st;
    if (!writes && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return nullptr;
    return std::fopen(native.c_str(), mode);
}

bool AppendToFile(const char* path, const char* text, size_t length)
{
    if (!path || (!text && length > 0))
        return false;
    // Write access to a folder is refused by the system (EISDIR).
    const int fd = open(ToNativePath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < length)
    {
        const ssize_t wrote = write(fd, text + done, length - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    close(fd);
    return done == length;
}

bool DeleteFile(const char* path)
{
    return path && std::remove(ToNativePath(path).c_str()) == 0;
}

bool CreateDirectory(const char* path)
{
    if (!path)
        return false;
    const std::string native = ToNativePath(path);
    if (mkdir(native.c_str(), 0755) == 0)
        return true;
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned GetCurrentDirectory(unsigned size, char* buffer)
{
    char full[4096];
    if (!getcwd(full, sizeof full))
        return 0;
    const size_t len = std::strlen(full);
    if (len >= size)
    {
        // Too small: no cut path, which a caller could mistake for a real folder.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return static_cast<unsigned>(len + 1);
    }
    if (!buffer)
        return static_cast<unsigned>(len + 1);
    std::memcpy(buffer, full, len + 1);
    return static_cast<unsigned>(len);
}

bool SetCurrentDirectory(const char* path)
{
    return path && chdir(ToNativePath(path).c_str()) == 0;
}
