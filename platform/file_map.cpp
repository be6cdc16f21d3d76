// POSIX file views: open, fstat, mmap (pages faulted in at once), close.
#include "platform/file_map.h"

#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const void* MapFileView(const char* path, size_t* size)
{
    *size = 0;
    if (!path)
        return nullptr;
    const int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return nullptr;
    *size = static_cast<size_t>(st.st_size);
    return view;
}

void UnmapFileView(const void* view, size_t size)
{
    if (view)
        munmap(const_cast<void*>(view), size);
}
