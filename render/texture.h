// OGL_TEXTURE: one 2-D GL texture filled from an image file of "textury\" with one of seven
// filtering modes. Created and shared by CTextureManager; materials and the font hold them.
#pragma once

#include <GL/glew.h>

struct DECODED_IMAGE;

class OGL_TEXTURE
{
public:
    // Mode: 0 nearest, no mipmaps; 1 linear / linear-mipmap-nearest; 2 trilinear; 3-6 trilinear with
    // anisotropy 2, 4, 8, 16 (set only where the driver offers it). The system uses mode 2.
    static const int kModeCount = 7;

    // Generates the GL name; needs a current context.
    explicit OGL_TEXTURE(int mode);
    // Deletes the GL name unless DeleteTexture already did.
    virtual ~OGL_TEXTURE() { DeleteTexture(); }
    OGL_TEXTURE(const OGL_TEXTURE&) = delete; // owns a GL name
    OGL_TEXTURE& operator=(const OGL_TEXTURE&) = delete;

    // Reads the image (CImage) and uploads it with 1-byte row alignment, for modes 1-6 with every
    // mipmap level (render/mip_chain.h); the texture stays bound on the active unit. False (texture
    // left empty) when the image fails.
    virtual bool Load(const char* name);
    // Selects the texture unit, then binds this texture to GL_TEXTURE_2D.
    virtual void Bind(GLenum unit);
    // glTexParameteri on GL_TEXTURE_2D for the texture currently bound.
    virtual void SetParameter(GLenum parameter, GLint value);
    // The filters of the mode, for the texture currently bound.
    virtual void ApplyFilter();

    void SetMode(int newMode);
    void DeleteTexture();

    GLuint GetName() const { return name; }
    int GetMode() const { return mode; }

private:
    // Binds the texture and gives it the image with the mode's levels.
    void Upload(const DECODED_IMAGE& decoded);

    GLuint name = 0;
    int mode;               // 0-6
    bool immutable = false; // its storage was allocated once for all levels (a new image needs a new name)
};
