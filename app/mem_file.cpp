// Whole-file load in one read; strings go through one shared buffer.
#include "app/mem_file.h"

#include "platform/file_io.h"

#include <cstdio>
#include <cstdlib>

namespace
{
char g_stringBuffer[CMemFile::kStringBufferSize];
}

CMemFile::CMemFile(const char* path)
{
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return;
    }
    const size_t bytes = static_cast<size_t>(size);
    // One byte more than needed so an empty file still has a valid buffer.
    data = static_cast<uint8_t*>(std::malloc(bytes + 1));
    if (!data || std::fread(data, 1, bytes, f) != bytes)
    {
        std::fclose(f);
        Close();
        return;
    }
    std::fclose(f);
    cursor = data;
    end = data + bytes; // an empty file is exhausted at once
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

void CMemFile::Close()
{
    std::free(data);
    data = nullptr;
    cursor = nullptr;
    end = nullptr;
    error = true;
}
