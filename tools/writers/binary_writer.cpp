// Byte-buffer appends and the one file write.
#include "tools/writers/binary_writer.h"

#include "math/vec.h"
#include "math/vec4.h"
#include "platform/file_io.h"

#include <cstdio>
#include <cstring>

// Values collect in one byte vector, and nothing reaches the disk until SaveTo writes it in a
// single call. Multi-byte values are copied straight from memory, which is why the float size and
// byte order are checked at compile time.
static_assert(sizeof(float) == 4, "the file formats store IEEE single-precision floats");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "PutRaw copies host bytes into little-endian files");

void CBinaryWriter::PutVec(const vec& v)
{
    PutFloat(v.x);
    PutFloat(v.y);
    PutFloat(v.z);
}

void CBinaryWriter::PutVec4(const vec4& v)
{
    PutFloat(v.x);
    PutFloat(v.y);
    PutFloat(v.z);
    PutFloat(v.w);
}

void CBinaryWriter::PutString(const std::string& text)
{
    PutRaw(text.data(), text.size());
    PutU8(0);
}

void CBinaryWriter::PutRaw(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // data must not point into this same buffer, since the insertion may move it.
    bytes.insert(bytes.end(), p, p + size);
}

void CBinaryWriter::Truncate(size_t size)
{
    // The test keeps resize from growing the buffer with zero bytes.
    if (size < bytes.size())
        bytes.resize(size);
}

bool CBinaryWriter::SaveTo(const char* path) const
{
    FILE* f = OpenFile(path, "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that the file is closed even after a failed write, and a failed final
    // flush counts as failure.
    return std::fclose(f) == 0 && ok;
}
