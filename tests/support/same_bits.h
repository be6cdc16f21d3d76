// Bit-for-bit comparison of values of trivially copyable types (floats, vec4, mat4): the frame's
// paths are held to their reference by the bits, signed zeros and not-a-number payloads included.
#pragma once

#include <cstring>
#include <type_traits>

template <typename T> bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable<T>::value, "compares object representations");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
