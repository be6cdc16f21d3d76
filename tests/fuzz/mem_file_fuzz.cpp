// Fuzzes the binary reader CMemFile with a program of reads over a file. Input: one byte n, then n
// operation bytes, then the file. Each operation byte picks a read (low three bits) and its size
// (high five bits); after each one the cursor must have moved exactly as the read contract says.
#include "fuzz/fuzz_support.h"

#include "core/mem_file.h"

#include <cstring>

namespace
{
// Reads count elements of T and checks the whole-element contract.
template <typename T> void CheckRead(CMemFile& f, size_t count)
{
    T buffer[32];
    const size_t before = f.Remaining();
    const size_t done = f.Read(buffer, count);
    const size_t whole = before / sizeof(T);
    Require(done == (count < whole ? count : whole), "Read copies the whole elements that fit");
    Require(f.Remaining() == before - done * sizeof(T), "Read moves past what it copied");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size_t(data[0]) + 1 > size)
        return 0;
    const uint8_t* ops = data + 1;
    const size_t opCount = data[0];
    WriteInput("f.bin", ops + opCount, size - 1 - opCount);
    CMemFile f("f.bin");
    Require(!f.IsError(), "the input file opens");
    Require(f.Remaining() == size - 1 - opCount, "the whole file is held");
    for (size_t i = 0; i < opCount; ++i)
    {
        const unsigned kind = ops[i] & 7u, n = ops[i] >> 3;
        const size_t before = f.Remaining();
        switch (kind)
        {
        case 0:
            CheckRead<uint8_t>(f, n);
            break;
        case 1:
            CheckRead<uint16_t>(f, n);
            break;
        case 2:
            CheckRead<uint32_t>(f, n);
            break;
        case 3:
            CheckRead<float>(f, n);
            break;
        case 4:
        {
            uint8_t bytes[32];
            const bool ok = f.ReadBytes(bytes, n);
            Require(ok == (n <= before), "ReadBytes succeeds exactly when the bytes are there");
            Require(f.Remaining() == (ok ? before - n : before), "ReadBytes moves past what it copied");
            break;
        }
        case 5:
        case 6:
        {
            // Field sizes 1 to 32; kind 6 skips instead.
            char field[32];
            const size_t fieldSize = n + 1;
            const bool ok = kind == 5 ? f.ReadStringInto(field, fieldSize) : f.SkipString();
            if (kind == 5)
                Require(std::strlen(field) < fieldSize, "the field is terminated inside its size");
            Require(ok ? f.Remaining() < before : f.Remaining() == 0, "a string read moves to its end");
            break;
        }
        default:
        {
            const char* s = f.ReadString();
            Require(s != nullptr && std::strlen(s) < CMemFile::kStringBufferSize,
                    "ReadString fits its buffer");
            Require(f.Remaining() <= before, "ReadString never moves back");
            break;
        }
        }
        Require(f.Remaining() <= before, "the cursor never moves back");
    }
    f.Close();
    Require(f.IsError() && f.Remaining() == 0 && f.Read(static_cast<uint8_t*>(nullptr), 0) == 0,
            "a closed reader reads nothing");
    return 0;
}
