// The container of a glTF file, read and checked before Assimp reads it: a binary glTF's header and
// chunk lengths against the file's size, and the JSON text (the .gltf file, or a .glb's JSON chunk)
// parsed for well-formed syntax. Assimp answers both faults with "no suitable reader"; these say what
// is wrong. ReadSource keeps the document for the animation samplers Assimp does not hand over.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Deepest nesting of arrays and objects a glTF's JSON may have.
constexpr int kMaxJsonDepth = 512;

struct GLTF_CONTAINER
{
    bool gltf = false;        // the path names a .gltf or .glb file; the rest is empty otherwise
    nlohmann::json document;  // the JSON text, parsed
    std::vector<char> binary; // a .glb's binary chunk
    bool has_binary = false;  // the .glb has a binary chunk (it may hold no byte)
};

// For a .glb or .gltf path: true with out filled when the container is sound (true with out.gltf
// false for a file of another kind); false with error set to one line naming the fault
// ("truncated ...", "damaged ...").
bool ReadGltfContainer(const std::string& path, GLTF_CONTAINER& out, std::string& error);
