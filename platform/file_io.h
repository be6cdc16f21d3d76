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

// Removes a file; false when it did not exist or could not be removed.
bool DeleteFile(const char* path);

// Creates one folder (not its parents); true when it exists afterwards.
bool CreateDirectory(const char* path);

// Writes the current directory into buffer (at most size bytes including the terminator, cut to
// fit) and returns its full length, 0 on failure, like the Win32 call.
unsigned GetCurrentDirectory(unsigned size, char* buffer);

// Changes the current directory; false on failure.
bool SetCurrentDirectory(const char* path);
