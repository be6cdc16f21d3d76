// Texture upload and the filtering modes.
#include "render/texture.h"

#include "render/image_prefetch.h"

namespace
{
// Anisotropy of modes 3-6; modes 0-2 leave it unset.
float Anisotropy(int mode)
{
    switch (mode)
    {
    case 3:
        return 2.0f;
    case 4:
        return 4.0f;
    case 5:
        return 8.0f;
    case 6:
        return 16.0f;
    default:
        return 0.0f;
    }
}
} // namespace

OGL_TEXTURE::OGL_TEXTURE(int mode) : mode(mode)
{
    glGenTextures(1, &name);
}

bool OGL_TEXTURE::Load(const char* file)
{
    // A prefetched image (decoded with its chain on a worker) or one decoded here and now.
    DECODED_IMAGE decoded;
    if (!CImagePrefetch::Instance().Take(file ? file : "", decoded))
        DecodeTextureImage(file, mode != 0, decoded);
    if (!decoded.ok)
    {
        CImage::LogNotFound(file);
        return false;
    }
    Upload(decoded);
    ApplyFilter();
    return true;
}

void OGL_TEXTURE::Upload(const DECODED_IMAGE& decoded)
{
    const CImage& image = decoded.image;
    const GLenum internal = image.alpha ? GL_RGBA8 : GL_RGB8;
    const GLenum format = GL_RGBA; // pixels of four bytes either way; RGB storage drops the A of 255
    // The whole chain from the CPU's box filter, level by level: the same levels the driver's
    // glGenerateMipmap makes, without the shader a software driver compiles for it.
    const MIP_CHAIN& chain = decoded.mips;
    const GLsizei levels = 1 + (mode != 0 ? static_cast<GLsizei>(chain.levels.size()) : 0);
    const auto pixels = [&](GLsizei level)
    { return level == 0 ? decoded.rgba.data() : chain.pixels.data() + chain.levels[level - 1].offset; };
    const auto width = [&](GLsizei level)
    { return level == 0 ? image.width : chain.levels[level - 1].width; };
    const auto height = [&](GLsizei level)
    { return level == 0 ? image.height : chain.levels[level - 1].height; };
    if (immutable)
    {
        // Storage allocated once cannot take another image: a new name does.
        glDeleteTextures(1, &name);
        glGenTextures(1, &name);
        immutable = false;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed; the default 4-byte alignment would shear RGB rows of odd widths.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (glTexStorage2D && name != 0) // the default texture object 0 cannot take such storage
    {
        // Every level allocated at once and filled in place: on llvmpipe a quarter to a third less upload
        // time than glTexImage2D level by level.
        glTexStorage2D(GL_TEXTURE_2D, levels, internal, image.width, image.height);
        immutable = true;
        for (GLsizei level = 0; level < levels; ++level)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width(level), height(level), format, GL_UNSIGNED_BYTE,
                            pixels(level));
        return;
    }
    for (GLsizei level = 0; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), width(level), height(level), 0,
                     format, GL_UNSIGNED_BYTE, pixels(level));
}

void OGL_TEXTURE::Bind(GLenum unit)
{
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, name);
}

void OGL_TEXTURE::SetParameter(GLenum parameter, GLint value)
{
    glTexParameteri(GL_TEXTURE_2D, parameter, value);
}

void OGL_TEXTURE::ApplyFilter()
{
    GLint mag = GL_LINEAR, min = GL_LINEAR_MIPMAP_LINEAR;
    if (mode == 0)
        mag = min = GL_NEAREST;
    else if (mode == 1)
        min = GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    const float anisotropy = Anisotropy(mode);
    if (anisotropy > 0.0f && GLEW_EXT_texture_filter_anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

void OGL_TEXTURE::SetMode(int newMode)
{
    mode = newMode;
    ApplyFilter();
}

void OGL_TEXTURE::DeleteTexture()
{
    if (name)
        glDeleteTextures(1, &name);
    name = 0;
    immutable = false;
}
