// Whole files in memory for reading: the file is opened once and read into one buffer allocated at
// its size, which the caller then owns. Used by CMemFile. No SDL needed.
// Files are read, never mapped: a mapping of a file that another process shortens meanwhile (an
// exporter rewriting a model while it loads) faults on the lost pages and SIGBUS ends the program,
// while a read of such a file falls short or sees the change, and fails.
#pragma once

#include <cstddef>
#include <cstdint>

// The content of a file in a buffer of size + 1 bytes from malloc (so an empty file has a valid
// one); whoever receives it owns it and gives it back with std::free.
struct FILE_CONTENT
{
    uint8_t* data = nullptr; // owned by the receiver of LoadFileContent
    size_t size = 0;         // bytes of content, not counting the spare byte
};

// Reads the whole file at an engine path ('\' becomes '/'). False, with content empty, when the file
// cannot be opened or read, is a folder, is larger than 4 GiB - 1, ends before the size it had when
// it was opened, or changed size or change time during the read (another process cut or rewrote
// it). A non-regular file (a device, a pipe) is read through stdio as far as it can seek.
bool LoadFileContent(const char* path, FILE_CONTENT* content);
