// A checked bitmap reader: header and palette are validated against the file size before anything
// is allocated, pixel loops index only inside the checked ranges.
#include "platform/bmp_decoder.h"

#include "platform/file_io.h"

#include <cstdint>
#include <cstdio>

namespace
{
// No accepted bitmap needs more: the largest pixel block plus headers, palette and slack.
constexpr long kMaxFileBytes = 96L * 1024 * 1024;

constexpr uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const unsigned char* p)
{
    return static_cast<int32_t>(U32(p));
}

struct RGB
{
    unsigned char r = 0, g = 0, b = 0;
};

// One colour channel described by a bit mask: where it sits and how to widen it to 8 bits.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0; // largest value after shifting; 0 for an empty mask

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1u))
            ++shift;
        int top = 31;
        while (!((m >> top) & 1u))
            --top;
        max = (uint64_t(1) << (top - shift + 1)) - 1;
    }
    unsigned char Get(uint32_t pixel) const
    {
        if (!max)
            return 0;
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<unsigned char>((v * 255 + max / 2) / max);
    }
};

struct Header
{
    int64_t width = 0;
    int64_t height = 0; // rows, always positive here
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRGB;
    uint32_t colorsUsed = 0;
    size_t paletteOffset = 0; // where the colour table starts
    size_t paletteEntry = 4;  // bytes per colour-table entry (3 for core headers)
    size_t pixelOffset = 0;
    Channel r, g, b;
};

class Decoder
{
public:
    Decoder(const unsigned char* bytes, size_t size) : data(bytes), size(size) {}

    bool Run(DIB_IMAGE& image)
    {
        if (!ReadHeader() || !ReadPalette() || !PixelsFit())
            return false;
        image.sizeX = static_cast<int>(h.width);
        image.sizeY = static_cast<int>(h.height);
        image.data.assign(static_cast<size_t>(h.width * h.height * 3), 0);
        out = image.data.data();
        if (h.compression == kRLE8 || h.compression == kRLE4)
            return DecodeRLE();
        return DecodeRows();
    }

private:
    const unsigned char* data; // not owned: the file's bytes
    size_t size;
    Header h;
    RGB palette[256];
    unsigned paletteCount = 0;
    unsigned char* out = nullptr; // not owned: the image's pixel buffer

    bool ReadHeader()
    {
        if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
            return false;
        h.pixelOffset = U32(data + 10);
        const uint32_t headerSize = U32(data + 14);
        if (headerSize < 12 || headerSize > 124 || 14 + static_cast<size_t>(headerSize) > size)
            return false;
        const unsigned char* p = data + 14;
        const bool os2v2 = headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
                           headerSize != 108 && headerSize != 124;
        if (os2v2 && headerSize < 16)
            return false;
        int planes = 0;
        if (headerSize == 12)
        {
            h.width = U16(p + 4);
            h.height = U16(p + 6);
            planes = U16(p + 8);
            h.bpp = U16(p + 10);
            h.paletteEntry = 3;
        }
        else
        {
            h.width = S32(p + 4);
            h.height = S32(p + 8);
            planes = U16(p + 12);
            h.bpp = U16(p + 14);
            if (headerSize >= 20)
                h.compression = U32(p + 16);
            if (headerSize >= 36)
                h.colorsUsed = U32(p + 32);
        }
        if (h.height < 0)
        {
            h.topDown = true;
            h.height = -h.height;
        }
        if (planes != 1 || h.width <= 0 || h.height <= 0 || h.width > kMaxDIBSide || h.height > kMaxDIBSide ||
            h.width * h.height > kMaxDIBPixels)
            return false;
        // OS/2 2.x numbers 3 and 4 mean Huffman and RLE24, which are not read.
        if (os2v2 && h.compression != kRGB && h.compression != kRLE8 && h.compression != kRLE4)
            return false;

        h.paletteOffset = 14 + headerSize;
        switch (h.compression)
        {
        case kRGB:
            if (h.bpp != 1 && h.bpp != 2 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 &&
                h.bpp != 32)
                return false;
            if (h.bpp == 16)
                h.r = Channel(0x7C00), h.g = Channel(0x03E0), h.b = Channel(0x001F);
            else if (h.bpp == 32)
                h.r = Channel(0xFF0000), h.g = Channel(0x00FF00), h.b = Channel(0x0000FF);
            break;
        case kRLE8:
        case kRLE4:
            if (h.bpp != (h.compression == kRLE8 ? 8 : 4) || h.topDown)
                return false;
            break;
        case kBitFields:
        case kAlphaBitFields:
        {
            if (h.bpp != 16 && h.bpp != 32)
                return false;
            // Version 1 headers keep the masks right after the header, later ones inside it.
            size_t masks = 14 + 40;
            if (headerSize == 40)
            {
                const size_t count = h.compression == kBitFields ? 3 : 4;
                if (masks + 4 * count > size)
                    return false;
                h.paletteOffset += 4 * count;
            }
            else if (headerSize < 52)
                return false;
            h.r = Channel(U32(data + masks));
            h.g = Channel(U32(data + masks + 4));
            h.b = Channel(U32(data + masks + 8));
            break;
        }
        default:
            return false; // JPEG or PNG inside a bitmap, or an unknown method
        }
        return true;
    }

    bool ReadPalette()
    {
        if (h.bpp > 8)
            return true;
        uint64_t count = h.colorsUsed ? h.colorsUsed : (1u << h.bpp);
        if (count > (1u << h.bpp))
            count = 1u << h.bpp;
        // Core and OS/2 files often carry fewer entries than their depth allows: take what lies
        // between the header and the pixels.
        if (h.pixelOffset > h.paletteOffset)
        {
            const uint64_t room = (h.pixelOffset - h.paletteOffset) / h.paletteEntry;
            if (room < count)
                count = room;
        }
        if (h.paletteOffset + count * h.paletteEntry > size || count == 0)
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            const unsigned char* e = data + h.paletteOffset + i * h.paletteEntry;
            palette[i].b = e[0];
            palette[i].g = e[1];
            palette[i].r = e[2];
        }
        paletteCount = static_cast<unsigned>(count);
        return true;
    }

    void Put(int64_t x, int64_t row, const RGB& c)
    {
        unsigned char* d = out + (row * h.width + x) * 3;
        d[0] = c.r;
        d[1] = c.g;
        d[2] = c.b;
    }
    // Indices outside the colour table come out black.
    const RGB& Colour(unsigned index) const
    {
        static const RGB kBlack;
        return index < paletteCount ? palette[index] : kBlack;
    }

    uint64_t Stride() const { return ((static_cast<uint64_t>(h.width) * h.bpp + 31) / 32) * 4; }

    // Checked before the picture is allocated: the pixel block must lie inside the file.
    bool PixelsFit() const
    {
        if (h.pixelOffset >= size)
            return false;
        if (h.compression == kRLE8 || h.compression == kRLE4)
            return true;
        const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bpp + 7) / 8;
        // The last row may omit its padding.
        return Stride() * (h.height - 1) + rowBytes <= size - h.pixelOffset;
    }

    bool DecodeRows()
    {
        const uint64_t stride = Stride();
        for (int64_t fileRow = 0; fileRow < h.height; ++fileRow)
        {
            const unsigned char* src = data + h.pixelOffset + fileRow * stride;
            const int64_t row = h.topDown ? h.height - 1 - fileRow : fileRow;
            for (int64_t x = 0; x < h.width; ++x)
            {
                RGB c;
                switch (h.bpp)
                {
                case 1:
                case 2:
                case 4:
                case 8:
                {
                    const int64_t bit = x * h.bpp;
                    const unsigned byte = src[bit / 8];
                    const int shift = 8 - h.bpp - static_cast<int>(bit % 8);
                    c = Colour((byte >> shift) & ((1u << h.bpp) - 1));
                    break;
                }
                case 16:
                {
                    const uint32_t v = U16(src + x * 2);
                    c.r = h.r.Get(v), c.g = h.g.Get(v), c.b = h.b.Get(v);
                    break;
                }
                case 24:
                    c.b = src[x * 3], c.g = src[x * 3 + 1], c.r = src[x * 3 + 2];
                    break;
                default:
                {
                    const uint32_t v = U32(src + x * 4);
                    c.r = h.r.Get(v), c.g = h.g.Get(v), c.b = h.b.Get(v);
                    break;
                }
                }
                Put(x, row, c);
            }
        }
        return true;
    }

    // Run-length data: every pixel is written at most once (x and y only grow), so the work is
    // bounded by the file size plus the picture size. A stream cut short leaves the rest black.
    bool DecodeRLE()
    {
        const bool rle8 = h.compression == kRLE8;
        size_t pos = h.pixelOffset;
        int64_t x = 0, y = 0;
        while (pos + 2 <= size && y < h.height)
        {
            const unsigned count = data[pos], value = data[pos + 1];
            pos += 2;
            if (count > 0)
            {
                for (unsigned i = 0; i < count && x < h.width; ++i, ++x)
                    Put(x, y, Colour(rle8 ? value : (i & 1 ? value & 0x0F : value >> 4)));
                continue;
            }
            if (value == 0) // end of line
            {
                x = 0;
                ++y;
            }
            else if (value == 1) // end of bitmap
                break;
            else if (value == 2) // move right and up
            {
                if (pos + 2 > size)
                    break;
                x += data[pos];
                y += data[pos + 1];
                pos += 2;
            }
            else // literal run of `value` pixels, padded to an even byte count
            {
                const size_t bytes = rle8 ? value : (value + 1) / 2;
                if (pos + bytes > size)
                    break;
                for (unsigned i = 0; i < value && x < h.width; ++i, ++x)
                {
                    const unsigned byte = data[pos + (rle8 ? i : i / 2)];
                    Put(x, y, Colour(rle8 ? byte : (i & 1 ? byte & 0x0F : byte >> 4)));
                }
                pos += bytes + (bytes & 1);
            }
        }
        return true;
    }
};
} // namespace

bool DecodeDIBImage(const unsigned char* bytes, size_t size, DIB_IMAGE& image)
{
    image = DIB_IMAGE();
    if (!bytes)
        return false;
    Decoder decoder(bytes, size);
    if (decoder.Run(image))
        return true;
    image = DIB_IMAGE();
    return false;
}

bool LoadDIBImage(const char* path, DIB_IMAGE& image)
{
    image = DIB_IMAGE();
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length > 0 && length <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok && DecodeDIBImage(bytes.data(), bytes.size(), image);
}
