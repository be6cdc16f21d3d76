// Base-colour pictures of materials through stb_image.
#include "tools/import/material_texture.h"

#include <assimp/material.h>
#include <assimp/texture.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stb_image.h>

namespace
{
constexpr int kSolidSize = 4;   // pixels per side of a one-colour picture
constexpr int kMaxSide = 65535; // the TGA header's 16-bit sizes

// Takes ownership of pixels and frees them on success and on a bad size alike. channels must be
// the count that was asked of stb_image, not the count the file holds, as it sets how many bytes
// are copied.
bool Decoded(stbi_uc* pixels, int width, int height, int channels, TEXTURE_IMAGE& image)
{
    if (!pixels)
        return false;
    const bool ok = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    if (ok)
    {
        image.width = width;
        image.height = height;
        image.channels = channels;
        image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * channels);
    }
    stbi_image_free(pixels);
    return ok;
}

// 4 channels for pictures with alpha, else 3.
int WantedChannels(int sourceChannels)
{
    return sourceChannels == 2 || sourceChannels == 4 ? 4 : 3;
}

bool FromEmbedded(const aiTexture* texture, TEXTURE_IMAGE& image)
{
    // In assimp a height of 0 marks a texture still in its file format, such as PNG or JPEG, and
    // mWidth is then its size in bytes.
    if (texture->mHeight == 0)
    {
        const auto* bytes = reinterpret_cast<const stbi_uc*>(texture->pcData);
        const int size = static_cast<int>(std::min<unsigned>(texture->mWidth, 0x7fffffff));
        int w = 0, h = 0, c = 0;
        // Only the header is read here, to learn the channel count before choosing how many to
        // decode to.
        if (!stbi_info_from_memory(bytes, size, &w, &h, &c))
            return false;
        const int wanted = WantedChannels(c);
        // w and h already hold the size from the header, so it does not matter in which order the
        // arguments are evaluated.
        return Decoded(stbi_load_from_memory(bytes, size, &w, &h, &c, wanted), w, h, wanted, image);
    }
    // Uncompressed texels, B, G, R, A, top row first.
    if (texture->mWidth > static_cast<unsigned>(kMaxSide) ||
        texture->mHeight > static_cast<unsigned>(kMaxSide))
        return false;
    image.width = static_cast<int>(texture->mWidth);
    image.height = static_cast<int>(texture->mHeight);
    image.channels = 4;
    image.pixels.clear();
    const size_t count = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < count; ++i)
    {
        const aiTexel& t = texture->pcData[i];
        // Reordered to R, G, B, A, as TEXTURE_IMAGE has it.
        image.pixels.insert(image.pixels.end(), {t.r, t.g, t.b, t.a});
    }
    return true;
}

bool FromFile(const std::string& path, TEXTURE_IMAGE& image)
{
    int w = 0, h = 0, c = 0;
    if (!stbi_info(path.c_str(), &w, &h, &c))
        return false;
    const int wanted = WantedChannels(c);
    return Decoded(stbi_load(path.c_str(), &w, &h, &c, wanted), w, h, wanted, image);
}

// "%20" and the like in a file name taken from a URI.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // "a%20b" becomes "a b". A '%' without two hex digits after it is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step passes the '%'.
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}
} // namespace

TEXTURE_IMAGE SolidPicture(double r, double g, double b)
{
    TEXTURE_IMAGE image;
    image.width = image.height = kSolidSize;
    image.channels = 3;
    // Clamped first, so values outside 0 to 1 cannot wrap round in a byte: 0.8 gives 204, and 1.7
    // gives 255.
    const auto channel = [](double v)
    { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    for (int i = 0; i < kSolidSize * kSolidSize; ++i)
        image.pixels.insert(image.pixels.end(), {channel(r), channel(g), channel(b)});
    return image;
}

// Tries the named picture first, embedded or on disk, and falls back to a plain one in the
// material's colour, so image is filled either way. warning is set only when a named picture could
// not be read; a material without one is no problem.
void MaterialPicture(const SOURCE_SCENE& source, const aiMaterial* material, TEXTURE_IMAGE& image,
                     std::string& warning)
{
    aiString path;
    // The base colour texture is preferred, and the diffuse one is asked for only when there is
    // none.
    const bool named = material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
                       material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS;
    if (named && path.length > 0)
    {
        // The lookup takes the path as the source wrote it, while the file path below is unescaped
        // and taken relative to the source's folder.
        const aiTexture* embedded = source.scene->GetEmbeddedTexture(path.C_Str());
        const std::string file = (std::filesystem::path(source.folder) / Unescape(path.C_Str())).string();
        if (embedded ? FromEmbedded(embedded, image) : FromFile(file, image))
            return;
        warning = std::string("texture ") + path.C_Str() + " cannot be read; its material keeps its colour";
    }
    // This light grey stays when the material has neither a base colour nor a diffuse colour,
    // since a failed Get leaves the value as it was.
    aiColor4D colour(0.8f, 0.8f, 0.8f, 1.0f);
    if (material->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
        material->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    image = SolidPicture(colour.r, colour.g, colour.b);
}
