// CMemFile: reads a whole binary file into a buffer it owns, once, and hands out little-endian
// values from a cursor. Every asset loader reads through it; reads never pass the end of the content.
// A file cut short by another process while it is read is an open error, like a missing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CMemFile
{
public:
    static const int kStringBufferSize = 128;

    // Loads the file; IsError tells whether that worked. Logs nothing: the caller does.
    explicit CMemFile(const char* path);
    ~CMemFile() { Close(); }

    CMemFile(const CMemFile&) = delete; // owns the content buffer
    CMemFile& operator=(const CMemFile&) = delete;

    bool IsError() const { return error; }
    // True when the content is exhausted.
    bool IsEOF() const { return error || cursor >= end; }
    // Bytes not yet read (0 in the error state).
    size_t Remaining() const { return IsEOF() ? 0 : static_cast<size_t>(end - cursor); }

    // Copies up to count whole elements of T; a partial element at the end stops the read with the
    // cursor unchanged. Returns the number of elements copied; destinations past it keep their values.
    template <typename T> size_t Read(T* destination, size_t count)
    {
        static_assert(std::is_trivially_copyable<T>::value, "Read copies raw bytes into T");
        if (error)
            return 0;
        const size_t whole = Remaining() / sizeof(T);
        const size_t done = count < whole ? count : whole;
        if (done > 0)
        {
            std::memcpy(destination, cursor, done * sizeof(T));
            cursor += done * sizeof(T);
        }
        return done;
    }

    // The unread bytes (Remaining() of them) for loaders that decode a block in place and then Skip
    // it; null in the error state.
    const uint8_t* Peek() const { return error ? nullptr : cursor; }
    // Moves past n bytes; false, with the cursor unchanged, when fewer remain (or in the error state).
    bool Skip(size_t n)
    {
        if (error || n > Remaining())
            return false;
        cursor += n;
        return true;
    }

    // Copies exactly n bytes into destination and moves past them; with fewer than n bytes left (or
    // in the error state) copies nothing, leaves the cursor and returns false. n = 0 succeeds.
    bool ReadBytes(void* destination, size_t n);

    // Reads one zero-terminated string and keeps its first fieldSize - 1 bytes in field (always
    // terminated; fieldSize > 0). The rest of a longer string is skipped up to and including its
    // terminator, so the next read starts after the string. False when the data end before the
    // terminator (all of it is consumed; field holds what was read) or in the error state (field
    // empty).
    bool ReadStringInto(char* field, size_t fieldSize);
    // Skips one zero-terminated string, terminator included; false as for ReadStringInto.
    bool SkipString();

    // The next zero-terminated string, at most 127 characters, in a buffer shared by all instances
    // and overwritten by the next call; empty at the end of the content; null in the error state.
    const char* ReadString();

    // The whole content (Size() bytes) whatever the cursor; null and 0 in the error state.
    const uint8_t* Data() const { return error ? nullptr : data; }
    size_t Size() const { return error ? 0 : static_cast<size_t>(end - data); }

    // Frees the content; the destructor calls it.
    void Close();

private:
    uint8_t* data = nullptr;         // owned: the whole file content (malloc, from LoadFileContent)
    const uint8_t* cursor = nullptr; // not owned: next byte to read, inside data
    const uint8_t* end = nullptr;    // not owned: one past the last byte of the content
    bool error = true;
};
