// A binary glTF is a 12-byte header (magic "glTF", version 2, total length) and chunks of an 8-byte
// header (length, type) each: JSON first, then an optional binary chunk.
#include "tools/import/gltf_container.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
constexpr uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;  // "BIN\0"
constexpr size_t kHeaderBytes = 12, kChunkHeaderBytes = 8;

// Recursive descent over the JSON grammar; no value is kept.
class JSON_SYNTAX
{
public:
    JSON_SYNTAX(const char* aText, size_t aSize) : text(aText), size(aSize) {}

    bool Document()
    {
        if (!Value(0))
            return false;
        Space();
        return at == size;
    }
    size_t Offset() const { return at; }

private:
    void Space()
    {
        while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    bool Take(char c)
    {
        Space();
        if (at < size && text[at] == c)
        {
            ++at;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size - at < n || std::memcmp(text + at, word, n) != 0)
            return false;
        at += n;
        return true;
    }
    bool Digits()
    {
        const size_t start = at;
        while (at < size && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        return at > start;
    }
    bool Number()
    {
        if (at < size && text[at] == '-')
            ++at;
        if (!Digits())
            return false;
        if (at < size && text[at] == '.' && (++at, !Digits()))
            return false;
        if (at < size && (text[at] == 'e' || text[at] == 'E'))
        {
            ++at;
            if (at < size && (text[at] == '+' || text[at] == '-'))
                ++at;
            return Digits();
        }
        return true;
    }
    bool String()
    {
        if (!Take('"'))
            return false;
        while (at < size && text[at] != '"')
        {
            if (static_cast<unsigned char>(text[at]) < 0x20)
                return false;
            if (text[at] == '\\' && ++at >= size)
                return false;
            ++at;
        }
        return at < size && text[at++] == '"';
    }
    // A list of items between open and close, separated by commas.
    template <typename ITEM> bool List(char close, ITEM item)
    {
        if (Take(close))
            return true;
        do
            if (!item())
                return false;
        while (Take(','));
        return Take(close);
    }
    bool Value(int depth)
    {
        Space();
        if (at >= size || depth > kMaxJsonDepth)
            return false;
        switch (text[at])
        {
        case '{':
            ++at;
            return List('}', [&] { return String() && Take(':') && Value(depth + 1); });
        case '[':
            ++at;
            return List(']', [&] { return Value(depth + 1); });
        case '"':
            return String();
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
        }
    }

    const char* text;
    size_t size;
    size_t at = 0;
};

uint32_t Word32(const std::vector<char>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

bool JsonError(const std::string& path, const char* text, size_t size, size_t base, std::string& error)
{
    size_t offset = 0;
    if (IsWellFormedJson(text, size, offset))
        return true;
    error = path + ": a damaged glTF: its JSON is not well-formed at byte " + std::to_string(base + offset);
    return false;
}

bool CheckBinary(const std::string& path, const std::vector<char>& bytes, std::string& error)
{
    const std::string size = std::to_string(bytes.size());
    if (bytes.size() < kHeaderBytes)
    {
        error = path + ": a truncated glTF binary: " + size + " bytes, less than its header";
        return false;
    }
    if (Word32(bytes, 0) != kMagic)
    {
        error = path + ": not a glTF binary (no \"glTF\" at its start)";
        return false;
    }
    const uint32_t length = Word32(bytes, 8);
    if (length > bytes.size())
    {
        error = path + ": a truncated glTF binary: its header gives " + std::to_string(length) +
                " bytes, the file has " + size;
        return false;
    }
    size_t at = kHeaderBytes;
    for (int chunk = 0; at < length; ++chunk)
    {
        const uint32_t chunkLength = at + kChunkHeaderBytes <= length ? Word32(bytes, at) : 0;
        const uint32_t type = at + kChunkHeaderBytes <= length ? Word32(bytes, at + 4) : 0;
        const bool fits = at + kChunkHeaderBytes <= length && chunkLength <= length - at - kChunkHeaderBytes;
        const bool known = chunk == 0 ? type == kJsonChunk : chunk > 1 || type == kBinChunk;
        if (!fits || !known)
        {
            error = path + ": a damaged glTF binary: chunk " + std::to_string(chunk) + " at byte " +
                    std::to_string(at) +
                    (fits ? " is not of the expected type" : " runs past the file's end");
            return false;
        }
        if (chunk == 0 && !JsonError(path, bytes.data() + at + kChunkHeaderBytes, chunkLength,
                                     at + kChunkHeaderBytes, error))
            return false;
        at += kChunkHeaderBytes + chunkLength;
    }
    if (at == kHeaderBytes)
    {
        error = path + ": a damaged glTF binary: no JSON chunk";
        return false;
    }
    return true;
}
} // namespace

bool IsWellFormedJson(const char* text, size_t size, size_t& offset)
{
    JSON_SYNTAX syntax(text, size);
    const bool ok = syntax.Document();
    offset = syntax.Offset();
    return ok;
}

bool CheckGltfContainer(const std::string& path, std::string& error)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".glb" && ext != ".gltf")
        return true;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ext == ".glb")
        return CheckBinary(path, bytes, error);
    // A .gltf may start with a byte-order mark.
    const size_t bom = bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    return JsonError(path, bytes.data() + bom, bytes.size() - bom, bom, error);
}
