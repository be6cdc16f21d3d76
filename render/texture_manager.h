// CTextureManager: the process-wide cache of textures keyed by file name (exact, case-sensitive),
// with a reference count per entry and the default texture "checker.bmp" (record 0) handed out
// whenever a texture cannot be provided. Used by materials and the font; released at shut-down.
#pragma once

#include "render/texture.h"

#include <memory>
#include <string>
#include <vector>

// True when the text from the name's last '.' (case-insensitive) is .bmp, .jpg, .tga or .dds.
bool IsTextureExtension(const char* name);

class CTextureManager
{
public:
    static constexpr const char* kDefaultTexture = "checker.bmp";

    struct TEXTURY
    {
        int references = 0;
        std::string name;                     // as requested, relative to "textury\"
        std::unique_ptr<OGL_TEXTURE> texture; // owned; null once the last reference went back
    };

    // Created on first use (loads the default texture; needs a current context).
    static CTextureManager& Instance();
    ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete; // owns the textures
    CTextureManager& operator=(const CTextureManager&) = delete;

    // Hands out the shared texture for the name (one more reference), or the default texture; always
    // yields a usable pointer and returns true.
    bool AddTexture(const char* name, OGL_TEXTURE*& texture);
    // Gives one reference back; the last one deletes the texture. The default texture and unknown
    // pointers are ignored.
    void ReleaseTexture(const OGL_TEXTURE* texture);
    // Destroys every texture and empties the list; at shut-down.
    void Release();
    // Logs the record count and every name.
    void PrintTextures() const;

    const std::vector<TEXTURY>& GetRecords() const { return records; }

private:
    CTextureManager();
    // Record 0 again after Release, so later requests still get a default texture.
    void EnsureDefault();
    OGL_TEXTURE* HandOutDefault();

    std::vector<TEXTURY> records; // record 0: the default texture
};
