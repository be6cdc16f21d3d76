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
    const CImage& image = decoded.image;
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed; the default 4-byte alignment would shear RGB rows of odd widths.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint internal = image.alpha ? GL_RGBA8 : GL_RGB8;
    const GLenum format = GL_RGBA; // pixels of four bytes either way; RGB storage drops the A of 255
    glTexImage2D(GL_TEXTURE_2D, 0, internal, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                 decoded.rgba.data());
    if (mode != 0)
    {
        // The whole chain from the CPU's box filter, level by level: the same levels the driver's
        // glGenerateMipmap makes, without the shader a software driver compiles for it.
        const MIP_CHAIN& chain = decoded.mips;
        for (size_t i = 0; i < chain.levels.size(); ++i)
        {
            const MIP_LEVEL& level = chain.levels[i];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), internal, level.width, level.height, 0,
                         format, GL_UNSIGNED_BYTE, chain.pixels.data() + level.offset);
        }
    }
    ApplyFilter();
    return true;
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
}
