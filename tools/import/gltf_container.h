// The container of a glTF file checked before Assimp reads it: a binary glTF's header and chunk
// lengths against the file's size, and the JSON text (the .gltf file, or a .glb's JSON chunk) for
// well-formed syntax. Assimp answers both faults with "no suitable reader"; these say what is wrong.
#pragma once

#include <cstddef>
#include <string>

// True when text[0, size) is one well-formed JSON value (nesting at most kMaxJsonDepth deep); else
// false with offset set to the byte where the syntax fails.
constexpr int kMaxJsonDepth = 512;
bool IsWellFormedJson(const char* text, size_t size, size_t& offset);

// For a .glb or .gltf path: true when the container is sound (or the file is of another kind);
// false with error set to one line naming the fault ("truncated ...", "damaged ...").
bool CheckGltfContainer(const std::string& path, std::string& error);
