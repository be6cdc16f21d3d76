// Reading a glTF's accessors: buffers, buffer views and the accessors over them, every count and
// offset checked before use. Numbers from the file are bounded before any arithmetic, so no sum or
// product below can wrap.
#include "tools/import/gltf_accessors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using JSON = nlohmann::json;

// With offsets and lengths held to 2^40, counts to 2^32 and strides to 252, the largest span Read
// computes is 252 * 2^32, just under 2^40, so an offset plus a span stays below 2^41, far from the
// 64-bit limit. Raising one of these means redoing that sum.
constexpr uint64_t kMaxBytes = uint64_t{1} << 40; // larger offsets and lengths are damage
constexpr uint64_t kMaxCount = uint64_t{1} << 32; // elements of one accessor
constexpr uint64_t kMaxStride = 252;              // the largest byteStride a buffer view may have

std::string Number(uint64_t n)
{
    return std::to_string(n);
}

// Null covers a missing list, a member that is no array, an index past the end and an item that is
// no object; callers report them all as "does not exist". The index is compared in 64 bits before
// it is narrowed to size_t.
const JSON* Element(const JSON& document, const char* list, uint64_t index)
{
    const JSON* items = JsonMember(document, list);
    if (!items || !items->is_array() || index >= items->size())
        return nullptr;
    const JSON& item = (*items)[static_cast<size_t>(index)];
    return item.is_object() ? &item : nullptr;
}

// An optional non-negative member: fallback when absent; false when present but not such a number.
bool OptionalIndex(const JSON& object, const char* key, uint64_t fallback, uint64_t& out)
{
    // Set first because JsonIndex leaves out untouched when it fails, so an absent member keeps
    // the fallback.
    out = fallback;
    return !JsonMember(object, key) || JsonIndex(object, key, out);
}

// The digit's value 0..63, or -1 outside the alphabet. That includes '=', so padding anywhere but
// at the end fails the decoding.
int Base64Digit(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// Base64 text (padding optional) into bytes; false on any other character.
bool DecodeBase64(const std::string& text, size_t from, std::vector<unsigned char>& out)
{
    size_t end = text.size();
    while (end > from && text[end - 1] == '=')
        --end;
    // The low held bits of bits are those not yet written; older ones shift out of the top and are
    // masked off. "TWE" gives 19, 22, 4: after two digits bits is 1238 with 12 held, so 1238 >> 4
    // = 77 is written and 4 stay; after the third, 79236 >> 2 masked to a byte is 97. The 2 bits
    // left over are dropped.
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = from; i < end; ++i)
    {
        const int digit = Base64Digit(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            return false;
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        held += 6;
        if (held >= 8)
        {
            held -= 8;
            out.push_back(static_cast<unsigned char>((bits >> held) & 0xFF));
        }
    }
    return true;
}

// Bytes of one component; 0 marks a type that Read refuses, so Component never sees it.
size_t ComponentBytes(uint64_t componentType)
{
    switch (componentType)
    {
    case 5120: // signed byte
    case 5121: // unsigned byte
        return 1;
    case 5122: // signed short
    case 5123: // unsigned short
        return 2;
    case 5126: // float
        return 4;
    default:
        return 0;
    }
}

// One component at bytes, as a number: floats as they are, normalized integers scaled to -1..1
// (signed, the most negative value clamped) or 0..1 (unsigned).
double Component(const unsigned char* bytes, uint64_t componentType)
{
    switch (componentType)
    {
    case 5120:
    {
        // Copied rather than read through a cast pointer, since a component may start at any byte
        // of the buffer. The clamp matters for one value: -128 / 127 is about -1.008 and becomes
        // -1.
        int8_t v;
        std::memcpy(&v, bytes, sizeof v);
        return std::max(v / 127.0, -1.0);
    }
    case 5121:
        return bytes[0] / 255.0;
    case 5122:
    {
        int16_t v;
        std::memcpy(&v, bytes, sizeof v);
        return std::max(v / 32767.0, -1.0);
    }
    case 5123:
    {
        uint16_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v / 65535.0;
    }
    // Floats land here; Read has already turned away the types without a case.
    default:
    {
        float v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    }
}
} // namespace

// The pointer leads into object itself, so it lasts only while that JSON value is neither changed
// nor destroyed.
const JSON* JsonMember(const JSON& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

bool JsonIndex(const JSON& object, const char* key, uint64_t& out)
{
    const JSON* value = JsonMember(object, key);
    // The parser stores non-negative integers as unsigned, so 3 passes while -3, 3.0 and "3" are
    // refused.
    if (!value || !value->is_number_unsigned())
        return false;
    out = value->get<uint64_t>();
    return true;
}

GLTF_ACCESSORS::GLTF_ACCESSORS(const GLTF_CONTAINER& aContainer, const std::string& aFolder)
    : container(aContainer), folder(aFolder)
{
}

// The returned pointer stays valid while further buffers are fetched, because a std::map does not
// move its entries on insertion. Only complete buffers are stored: a failed one is tried again at
// the next call.
const std::vector<unsigned char>* GLTF_ACCESSORS::Buffer(uint64_t index, std::string& error)
{
    const auto held = buffers.find(index);
    if (held != buffers.end())
        return &held->second;
    const std::string name = "buffer " + Number(index);
    const JSON* buffer = Element(container.document, "buffers", index);
    uint64_t length = 0;
    if (!buffer || !JsonIndex(*buffer, "byteLength", length) || length > kMaxBytes)
    {
        error = name + (buffer ? " has no valid byteLength" : " does not exist");
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    const JSON* uri = JsonMember(*buffer, "uri");
    if (!uri)
    {
        // Only the first buffer may leave out its uri, and only when the container came with a
        // binary chunk.
        if (index != 0 || !container.has_binary)
        {
            error = name + " has no uri and is not the binary chunk of a .glb";
            return nullptr;
        }
        bytes.assign(container.binary.begin(), container.binary.end());
    }
    else if (!uri->is_string())
    {
        error = name + "'s uri is not a string";
        return nullptr;
    }
    else if (uri->get_ref<const std::string&>().rfind("data:", 0) == 0)
    {
        const std::string& text = uri->get_ref<const std::string&>();
        // The 8 added to the position found is the length of ";base64,", so decoding starts right
        // behind the marker.
        const size_t comma = text.find(";base64,");
        if (comma == std::string::npos || !DecodeBase64(text, comma + 8, bytes))
        {
            error = name + "'s data URI is not base64";
            return nullptr;
        }
    }
    else
    {
        // The URI as a file name beside the .gltf, as Assimp takes it (no percent escapes decoded).
        // Only a regular file, and only its first byteLength bytes: a device never ends.
        const std::filesystem::path file = std::filesystem::path(folder) / uri->get<std::string>();
        // The error_code overloads report a failure in ec instead of throwing; either failure
        // leaves the stream closed and ends in the error below.
        std::error_code ec;
        const bool regular = std::filesystem::is_regular_file(file, ec);
        const uintmax_t size = regular ? std::filesystem::file_size(file, ec) : 0;
        std::ifstream in;
        if (regular && !ec)
            in.open(file, std::ios::binary);
        if (!in.is_open())
        {
            error = name + "'s file " + file.string() + " cannot be opened";
            return nullptr;
        }
        // Sized by the smaller of the two, so a huge declared byteLength cannot allocate more than
        // the file holds. The second resize drops what a short read did not deliver.
        bytes.resize(static_cast<size_t>(std::min<uintmax_t>(size, length)));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    // One check for all three sources. Bytes beyond byteLength, such as a binary chunk's padding,
    // are cut off afterwards, so views are measured against the declared length.
    if (bytes.size() < length)
    {
        error = name + " holds " + std::to_string(bytes.size()) + " bytes, fewer than its byteLength " +
                Number(length);
        return nullptr;
    }
    bytes.resize(static_cast<size_t>(length));
    return &buffers.emplace(index, std::move(bytes)).first->second;
}

// Looks at the JSON alone and fetches no buffer, so a count can be compared before anything is
// read. Zero is a valid count here.
bool GLTF_ACCESSORS::Count(uint64_t index, uint64_t& count, std::string& error) const
{
    const JSON* accessor = Element(container.document, "accessors", index);
    if (!accessor || !JsonIndex(*accessor, "count", count) || count > kMaxCount)
    {
        error = "accessor " + Number(index) + (accessor ? " has no valid count" : " does not exist");
        return false;
    }
    return true;
}

// Checks run from the accessor to its view to its buffer, each relying on the one before. Until
// all have passed, values keeps its old content; a number that is not finite leaves it partly
// filled, so callers must not use it after false.
bool GLTF_ACCESSORS::Read(uint64_t index, const ACCESSOR_SHAPE& shape, std::vector<double>& values,
                          std::string& error)
{
    const std::string name = "accessor " + Number(index);
    uint64_t count = 0;
    if (!Count(index, count, error))
        return false;
    // Count has just found this element, so the pointer is not null.
    const JSON& accessor = *Element(container.document, "accessors", index);
    const JSON* type = JsonMember(accessor, "type");
    uint64_t componentType = 0, viewIndex = 0, offset = 0;
    const size_t componentBytes =
        JsonIndex(accessor, "componentType", componentType) ? ComponentBytes(componentType) : 0;
    const JSON* normalized = JsonMember(accessor, "normalized");
    const bool isNormalized = normalized && normalized->is_boolean() && normalized->get<bool>();
    // Floats must not be marked normalized, and integers must be, where the shape takes them:
    // normalized shorts pass for a rotation but fail for key times.
    const bool takenKind = componentType == 5126 ? !isNormalized : shape.normalized_integers && isNormalized;
    if (!type || !type->is_string() || type->get_ref<const std::string&>() != shape.type ||
        componentBytes == 0 || !takenKind)
    {
        error = name + " is not of " +
                (shape.normalized_integers ? "floats or normalized integers" : "floats") + " of type " +
                shape.type;
        return false;
    }
    if (JsonMember(accessor, "sparse"))
    {
        error = name + " is sparse (not read)";
        return false;
    }
    if (!JsonIndex(accessor, "bufferView", viewIndex) || !OptionalIndex(accessor, "byteOffset", 0, offset) ||
        offset > kMaxBytes)
    {
        error = name + " has no valid bufferView or byteOffset";
        return false;
    }
    const std::string viewName = "buffer view " + Number(viewIndex);
    const JSON* view = Element(container.document, "bufferViews", viewIndex);
    uint64_t bufferIndex = 0, viewOffset = 0, viewLength = 0, stride = 0;
    // Also the stride when the view gives none, meaning elements lie back to back: 12 bytes for a
    // VEC3 of floats. An explicit stride below it, 0 included, is refused because elements would
    // overlap.
    const uint64_t elementBytes = componentBytes * shape.components;
    if (!view || !JsonIndex(*view, "buffer", bufferIndex) ||
        !OptionalIndex(*view, "byteOffset", 0, viewOffset) || !JsonIndex(*view, "byteLength", viewLength) ||
        !OptionalIndex(*view, "byteStride", elementBytes, stride) || viewOffset > kMaxBytes ||
        viewLength > kMaxBytes || stride > kMaxStride || stride < elementBytes)
    {
        error = viewName + " of " + name +
                (view ? " has no valid buffer, offset, length or stride" : " does not exist");
        return false;
    }
    const std::vector<unsigned char>* buffer = Buffer(bufferIndex, error);
    if (!buffer)
        return false;
    if (viewOffset + viewLength > buffer->size())
    {
        error = viewName + " (bytes " + Number(viewOffset) + " to " + Number(viewOffset + viewLength) +
                ") runs past the end of buffer " + Number(bufferIndex) + " (" + Number(buffer->size()) +
                " bytes)";
        return false;
    }
    // The last element needs only its own bytes, not a full stride: 10 elements of 12 bytes at
    // stride 16 span 16 * 9 + 12 = 156. The test for zero keeps count - 1 from wrapping.
    const uint64_t span = count == 0 ? 0 : stride * (count - 1) + elementBytes;
    if (offset + span > viewLength)
    {
        error = name + " (" + Number(count) + " elements, bytes " + Number(offset) + " to " +
                Number(offset + span) + ") runs past the end of " + viewName + " (" + Number(viewLength) +
                " bytes)";
        return false;
    }
    values.clear();
    // Reserved only after the span is known to fit, so a false count cannot ask for more numbers
    // than the buffer has bytes.
    values.reserve(static_cast<size_t>(count * shape.components));
    const unsigned char* first = buffer->data() + viewOffset + offset;
    for (uint64_t e = 0; e < count; ++e)
        for (size_t c = 0; c < shape.components; ++c)
        {
            const double v = Component(first + e * stride + c * componentBytes, componentType);
            if (!std::isfinite(v))
            {
                error = name + " holds a number that is not finite (element " + Number(e) + ")";
                return false;
            }
            values.push_back(v);
        }
    return true;
}
