// MATERIAL: one material of a model: its name, flags and texture, the texture shared through the
// texture manager. The model owns its materials; its meshes point into the array.
#pragma once

#include <cstddef>
#include <cstdint>

class OGL_TEXTURE;

struct MATERIAL
{
    static const size_t kNameSize = 64;        // name field, terminator included
    static const size_t kTextureNameSize = 23; // texture file name field, terminator included

    MATERIAL() = default;
    // Gives the texture reference back.
    ~MATERIAL();

    MATERIAL(const MATERIAL&) = delete; // holds one texture reference
    MATERIAL& operator=(const MATERIAL&) = delete;

    // Takes one reference to the texture named texture_name from the texture manager (its default
    // texture when the file cannot be loaded). Needs a current context.
    void AcquireTexture();
    // Gives the reference back, if one is held.
    void ReleaseTexture();

    char name[kNameSize] = {};
    uint8_t flags = 0; // the record's flags byte: bits 0-2 announce optional strings
    char texture_name[kTextureNameSize] = {};
    OGL_TEXTURE* texture = nullptr; // not owned: the texture manager's, one reference held
};
