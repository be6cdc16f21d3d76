// Reading zero-terminated strings into fixed-size name fields of the asset records. Used by the
// model, material and mesh loaders; reads through CMemFile only.
#pragma once

#include <cstddef>

class CMemFile;

// Reads one zero-terminated string and keeps its first fieldSize - 1 bytes in field (always
// terminated). The rest of a longer string is skipped up to and including its terminator, so the
// next read starts after the string. False when the data end before the terminator; field then holds
// what was read.
bool ReadStringField(CMemFile& f, char* field, size_t fieldSize);

// Skips one zero-terminated string; false when the data end before its terminator.
bool SkipString(CMemFile& f);

// Copies text into field, cut to fieldSize - 1 bytes, always terminated.
void CopyToField(char* field, size_t fieldSize, const char* text);
