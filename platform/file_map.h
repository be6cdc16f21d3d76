// Whole files in memory for reading: a large file is a view of the pages of the file cache, mapped
// so a loader reads the content without copying it first; a small one is read into a buffer, where
// a mapping would cost more than the copy. The file is opened once either way. Used by CMemFile.
// No SDL needed.
#pragma once

#include <cstddef>
#include <cstdint>

// The content of a file: mapped (give it back with UnmapFileView) or read into a buffer of
// size + 1 bytes from malloc (give it back with std::free), so an empty file has a valid one.
struct FILE_CONTENT
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool mapped = false;
};

// Loads the whole file at an engine path ('\' becomes '/'): a regular file of mapFrom bytes or more
// is mapped, anything smaller is read. False, with content empty, when the file cannot be opened or
// read, is a folder, or is larger than 4 GiB - 1. A non-regular file (a device, a pipe) is read
// through stdio as far as it can seek. A mapped view stays valid until UnmapFileView, also after the
// file is closed; a file cut short by another process meanwhile would fault on the lost pages,
// which no loader of this program does.
bool LoadFileContent(const char* path, size_t mapFrom, FILE_CONTENT* content);
// Gives a view of LoadFileContent back.
void UnmapFileView(const void* view, size_t size);
