// CBinaryWriter: a growable little-endian byte buffer, the inverse of CMemFile's reads. The model,
// skeleton, animation and morph-target writers build their files with it; tests build fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct vec;
struct vec4;

class CBinaryWriter
{
public:
    CBinaryWriter() = default;

    void PutU8(uint8_t v) { bytes.push_back(v); }
    void PutI16(int16_t v) { PutRaw(&v, sizeof v); }
    void PutU16(uint16_t v) { PutRaw(&v, sizeof v); }
    void PutI32(int32_t v) { PutRaw(&v, sizeof v); }
    void PutU32(uint32_t v) { PutRaw(&v, sizeof v); }
    void PutFloat(float v) { PutRaw(&v, sizeof v); }
    // x, y, z as three floats.
    void PutVec(const vec& v);
    // x, y, z, w as four floats.
    void PutVec4(const vec4& v);
    // The bytes of text and one NUL byte.
    void PutString(const std::string& text);
    // Bytes copied as they lie in memory (the host is little-endian, as the files are).
    void PutRaw(const void* data, size_t size);

    size_t Size() const { return bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes; }
    // The buffer as a string of bytes (what TempDir::WriteFile takes).
    std::string Str() const { return std::string(bytes.begin(), bytes.end()); }
    // Drops everything after the first size bytes (for truncated-file fixtures).
    void Truncate(size_t size);

    // Writes the buffer to path (through the file layer, so '\' separators work); false on failure.
    bool SaveTo(const char* path) const;

private:
    std::vector<uint8_t> bytes;
};
