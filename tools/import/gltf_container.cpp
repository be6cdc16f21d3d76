// A binary glTF is a 12-byte header (magic "glTF", version 2, total length) and chunks of an 8-byte
// header (length, type) each: JSON first, then an optional binary chunk. The JSON is parsed twice:
// once by events, which say where the syntax fails and how deep it nests, then into the document.
#include "tools/import/gltf_container.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using JSON = nlohmann::json;

constexpr uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;  // "BIN\0"
constexpr size_t kHeaderBytes = 12, kChunkHeaderBytes = 8;

// Parser events that keep no value: the byte where the syntax fails, and a stop past kMaxJsonDepth.
class JSON_SYNTAX : public nlohmann::json_sax<JSON>
{
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    // position counts the bytes read, the one the syntax fails at included (one past the end when
    // the text stops short).
    bool parse_error(std::size_t position, const std::string&, const JSON::exception&) override
    {
        failed_at = position > 0 ? position - 1 : 0;
        return false;
    }

    size_t failed_at = 0;
    bool too_deep = false;

private:
    bool Open()
    {
        too_deep = ++depth > kMaxJsonDepth;
        return !too_deep;
    }
    bool Close()
    {
        --depth;
        return true;
    }
    int depth = 0;
};

uint32_t Word32(const std::vector<char>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Parses text[0, size) into document; base is the text's offset in the file, for the error line.
bool ParseJson(const std::string& path, const char* text, size_t size, size_t base, JSON& document,
               std::string& error)
{
    JSON_SYNTAX syntax;
    if (!JSON::sax_parse(text, text + size, &syntax))
    {
        error = path + ": a damaged glTF: its JSON " +
                (syntax.too_deep ? "nests more than " + std::to_string(kMaxJsonDepth) + " levels deep"
                                 : "is not well-formed at byte " + std::to_string(base + syntax.failed_at));
        return false;
    }
    document = JSON::parse(text, text + size, nullptr, false);
    return true;
}

bool ReadBinary(const std::string& path, const std::vector<char>& bytes, GLTF_CONTAINER& out,
                std::string& error)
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
        const char* data = bytes.data() + at + kChunkHeaderBytes;
        if (chunk == 0 && !ParseJson(path, data, chunkLength, at + kChunkHeaderBytes, out.document, error))
            return false;
        if (chunk == 1)
        {
            out.binary.assign(data, data + chunkLength);
            out.has_binary = true;
        }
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

bool ReadGltfContainer(const std::string& path, GLTF_CONTAINER& out, std::string& error)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.gltf = ext == ".glb" || ext == ".gltf";
    if (!out.gltf)
        return true;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ext == ".glb")
        return ReadBinary(path, bytes, out, error);
    // A .gltf may start with a byte-order mark.
    const size_t bom = bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    return ParseJson(path, bytes.data() + bom, bytes.size() - bom, bom, out.document, error);
}
