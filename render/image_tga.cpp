// CImage::LoadTGA: uncompressed true-colour Targa files (image type 2) of 24 or 32 bits. The header
// is checked against the file size before anything is allocated.
#include "render/image.h"

#include "platform/bmp_decoder.h"

#include <cstdint>

namespace
{
constexpr long kMaxTGABytes = 96L * 1024 * 1024;
constexpr size_t kHeaderBytes = 18;
constexpr unsigned char kTrueColour = 2;
constexpr unsigned char kRightOrigin = 0x10; // descriptor bit 4: rows run right to left
constexpr unsigned char kTopOrigin = 0x20;   // descriptor bit 5: first row is the top one
} // namespace

bool CImage::LoadTGA(const char* path)
{
    Clear();
    std::vector<unsigned char> file;
    if (!ReadImageFile(path, kMaxTGABytes, file) || file.size() < kHeaderBytes)
        return false;
    const unsigned char* h = file.data();
    const unsigned idLength = h[0];
    const unsigned colourMapType = h[1];
    const unsigned imageType = h[2];
    const unsigned mapLength = h[5] | (h[6] << 8);
    const unsigned mapEntryBits = h[7];
    const int w = h[12] | (h[13] << 8);
    const int ht = h[14] | (h[15] << 8);
    const int bpp = h[16];
    const unsigned descriptor = h[17];
    if (imageType != kTrueColour || colourMapType > 1 || (bpp != 24 && bpp != 32) || w == 0 || ht == 0 ||
        static_cast<long long>(w) * ht > kMaxDIBPixels)
        return false;
    // A true-colour file may still carry a colour map; it is skipped like the image ID.
    const size_t mapBytes = colourMapType ? mapLength * ((mapEntryBits + 7) / 8) : 0;
    const size_t offset = kHeaderBytes + idLength + mapBytes;
    const size_t bytesPerPixel = static_cast<size_t>(bpp / 8);
    const size_t dataBytes = static_cast<size_t>(w) * ht * bytesPerPixel;
    if (offset > file.size() || dataBytes > file.size() - offset)
        return false;

    pixels.resize(dataBytes);
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    const bool top = (descriptor & kTopOrigin) != 0;
    const bool right = (descriptor & kRightOrigin) != 0;
    for (int fileRow = 0; fileRow < ht; ++fileRow)
    {
        const unsigned char* src = file.data() + offset + fileRow * rowBytes;
        unsigned char* dst = pixels.data() + static_cast<size_t>(top ? ht - 1 - fileRow : fileRow) * rowBytes;
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* s = src + static_cast<size_t>(right ? w - 1 - x : x) * bytesPerPixel;
            unsigned char* d = dst + static_cast<size_t>(x) * bytesPerPixel;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bytesPerPixel == 4)
                d[3] = s[3];
        }
    }
    width = w;
    height = ht;
    bitsPerPixel = bpp;
    alpha = bpp != 24;
    return true;
}
