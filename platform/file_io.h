// Files and folders for the whole system: every path the engine forms keeps its Windows text
// ("textury\\x.bmp", "SHADER_ERRORS\\sh_1_error.txt"); these functions map '\' to '/' first.
// All file access of the engine goes through here. No SDL needed.
#pragma once

#include <cstdio>
#include <string>

// The path with every '\' turned into '/'.
std::string ToNativePath(const char* path);

// fopen on the native path; null when it cannot be opened. A folder is never returned as a file.
FILE* OpenFile(const char* path, const char* mode);

// Appends length bytes to the file (created when missing) in one write, opening and closing it
// around the call; false when it cannot be opened or the write falls short. Never writes into a
// folder.
bool AppendToFile(const char* path, const char* text, size_t length);

// Removes a file; false when it did not exist or could not be removed.
bool DeleteFile(const char* path);

// Creates one folder (not its parents); true when it exists afterwards.
bool CreateDirectory(const char* path);

// Like the Win32 call: writes the current directory into buffer and returns its length without the
// terminator when it fits in size bytes; otherwise writes nothing but an empty string (when size > 0)
// and returns the size needed, terminator included (so a result >= size means "did not fit"). 0 on
// failure.
unsigned GetCurrentDirectory(unsigned size, char* buffer);

// Changes the current directory; false on failure.
bool SetCurrentDirectory(const char* path);
