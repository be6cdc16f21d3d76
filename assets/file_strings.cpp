// String fields: CMemFile hands out at most 127 characters per call, so longer strings are consumed
// in pieces until their terminator.
#include "assets/file_strings.h"

#include "app/mem_file.h"

#include <algorithm>
#include <cstring>

namespace
{
// Reads one piece of a string; adds its bytes to field (up to fieldSize - 1 in total, counted by kept).
// Returns 1 when the terminator was read, 0 when more of the string follows, -1 when the data ended.
int ReadPiece(CMemFile& f, char* field, size_t fieldSize, size_t& kept)
{
    const size_t before = f.Remaining();
    const char* s = f.ReadString();
    if (!s)
        return -1;
    const size_t length = std::strlen(s);
    const size_t consumed = before - f.Remaining();
    if (field)
    {
        const size_t room = fieldSize - 1 - kept;
        const size_t take = std::min(length, room);
        std::memcpy(field + kept, s, take);
        kept += take;
        field[kept] = '\0';
    }
    if (consumed == length + 1)
        return 1; // the terminator came with this piece
    if (consumed == length && f.Remaining() > 0)
        return 0; // the piece filled CMemFile's buffer; the string goes on
    return -1;    // the data ended inside the string
}

bool ReadWhole(CMemFile& f, char* field, size_t fieldSize)
{
    size_t kept = 0;
    if (field)
        field[0] = '\0';
    for (;;)
    {
        const int r = ReadPiece(f, field, fieldSize, kept);
        if (r != 0)
            return r == 1;
    }
}
} // namespace

bool ReadStringField(CMemFile& f, char* field, size_t fieldSize)
{
    return ReadWhole(f, field, fieldSize);
}

bool SkipString(CMemFile& f)
{
    return ReadWhole(f, nullptr, 0);
}

void CopyToField(char* field, size_t fieldSize, const char* text)
{
    const size_t take = std::min(std::strlen(text), fieldSize - 1);
    std::memcpy(field, text, take);
    field[take] = '\0';
}
