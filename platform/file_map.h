// Read-only views of whole files: the pages of the file cache mapped into memory, so a loader reads
// the content without copying it first. Used by CMemFile. No SDL needed.
#pragma once

#include <cstddef>

// Maps the whole file at an engine path ('\' becomes '/') for reading and returns the view, with its
// length in *size; null when the file cannot be opened or mapped, or is empty (read those another
// way). The view stays valid until UnmapFileView, also after the file is closed; a file cut short
// by another process meanwhile would fault on the lost pages, which no loader of this program does.
const void* MapFileView(const char* path, size_t* size);
// Gives a view of MapFileView back.
void UnmapFileView(const void* view, size_t size);
