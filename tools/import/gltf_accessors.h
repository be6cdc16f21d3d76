// GLTF_ACCESSORS: accessors of a glTF read as numbers, their bytes taken from the file's buffers (a
// .glb's binary chunk, a base64 "data:" URI, a file beside the .gltf), each buffer fetched when an
// accessor first needs it. Every offset, stride and count is checked against the accessor's buffer
// view and the view against its buffer before a byte is read. Used by ReadGltfCurves.
#pragma once

#include "tools/import/gltf_container.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What an accessor must be: its element type ("SCALAR", "VEC3", "VEC4") and whether normalized
// signed or unsigned bytes or shorts are taken beside floats (as rotations may be stored).
struct ACCESSOR_SHAPE
{
    const char* type = "SCALAR";
    size_t components = 1;
    bool normalized_integers = false;
};

class GLTF_ACCESSORS
{
public:
    // container must outlive this (not owned); folder is the .gltf's, for buffers in files beside it.
    GLTF_ACCESSORS(const GLTF_CONTAINER& container, const std::string& folder);

    // The elements of accessor index, components numbers each, into values (normalized integers
    // turned into -1..1 or 0..1). False with error set to what is wrong (a phrase without the file's
    // name) when the accessor is not of the shape, runs past its view or buffer, is sparse, or holds a
    // number that is not finite.
    bool Read(uint64_t index, const ACCESSOR_SHAPE& shape, std::vector<double>& values, std::string& error);
    // The element count the accessor declares; false with error set when it has none.
    bool Count(uint64_t index, uint64_t& count, std::string& error) const;

private:
    // The bytes of buffer index (its byteLength of them), fetched on first use.
    const std::vector<unsigned char>* Buffer(uint64_t index, std::string& error);

    const GLTF_CONTAINER& container;
    std::string folder;
    std::map<uint64_t, std::vector<unsigned char>> buffers; // lookups only
};

// JSON member helpers shared by the glTF readers: the member key of object (null when absent or
// when object is not an object), and a member read as a non-negative integer (false when absent or
// of another kind).
const nlohmann::json* JsonMember(const nlohmann::json& object, const char* key);
bool JsonIndex(const nlohmann::json& object, const char* key, uint64_t& out);
