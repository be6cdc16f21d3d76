// Material texture references.
#include "assets/material.h"

#include "render/texture_manager.h"

// Keeps at most one texture reference per material: acquiring gives the old one back first, and
// releasing clears the pointer, so a repeated release does nothing.
MATERIAL::~MATERIAL()
{
    ReleaseTexture();
}

void MATERIAL::AcquireTexture()
{
    ReleaseTexture();
    CTextureManager::Instance().AddTexture(texture_name, texture);
}

void MATERIAL::ReleaseTexture()
{
    if (texture)
        CTextureManager::Instance().ReleaseTexture(texture);
    texture = nullptr;
}
