// A 64-bit FNV-1a hash of a run of bytes: a cheap way to tell one block of data from another. The
// shared caches of anim/ (clip files, bind matrices) key on it and compare the bytes too where a
// collision would matter.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t HashBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}
