// Whole-file load in one read; ReadString goes through one shared buffer, the string fields
// are copied straight from the content.
#include "core/mem_file.h"

#include "platform/file_io.h"
#include "platform/file_content.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
char g_stringBuffer[CMemFile::kStringBufferSize];

// Copies the first fieldSize - 1 of length bytes of text into field and terminates it; a null
// field keeps nothing.
void KeepInField(char* field, size_t fieldSize, const uint8_t* text, size_t length)
{
    if (!field || fieldSize == 0)
        return;
    const size_t kept = length < fieldSize - 1 ? length : fieldSize - 1;
    if (kept > 0)
        std::memcpy(field, text, kept);
    field[kept] = '\0';
}
} // namespace

CMemFile::CMemFile(const char* path)
{
    FILE_CONTENT content;
    if (!LoadFileContent(path, &content))
        return;
    data = content.data; // owned from here
    cursor = content.data;
    end = content.data + content.size; // an empty file is exhausted at once
    error = false;
}

const char* CMemFile::ReadString()
{
    if (error)
        return nullptr;
    int stored = 0;
    while (stored < kStringBufferSize - 1 && !IsEOF())
    {
        const char c = static_cast<char>(*cursor++);
        g_stringBuffer[stored++] = c;
        if (c == '\0')
            break;
    }
    g_stringBuffer[stored] = '\0';
    return g_stringBuffer;
}

bool CMemFile::ReadBytes(void* destination, size_t n)
{
    if (error || n > Remaining())
        return false;
    if (n > 0)
    {
        std::memcpy(destination, cursor, n);
        cursor += n;
    }
    return true;
}

bool CMemFile::ReadStringInto(char* field, size_t fieldSize)
{
    assert((field == nullptr || fieldSize > 0) && "ReadStringInto needs room for the terminator");
    KeepInField(field, fieldSize, cursor, 0);
    if (error)
        return false;
    const size_t left = Remaining();
    const void* terminator = left > 0 ? std::memchr(cursor, 0, left) : nullptr;
    const size_t length =
        terminator ? static_cast<size_t>(static_cast<const uint8_t*>(terminator) - cursor) : left;
    KeepInField(field, fieldSize, cursor, length);
    cursor += terminator ? length + 1 : length;
    return terminator != nullptr;
}

bool CMemFile::SkipString()
{
    return ReadStringInto(nullptr, 0);
}

void CMemFile::Close()
{
    std::free(data);
    data = nullptr;
    cursor = nullptr;
    end = nullptr;
    error = true;
}
