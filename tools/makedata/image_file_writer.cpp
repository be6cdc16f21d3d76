// BMP, TGA and JPEG encoders for the generated textures.
#include "tools/makedata/image_file_writer.h"

#include "tools/writers/binary_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

bool SaveBMP(const std::string& path, const GEN_IMAGE& image)
{
    if (image.channels != 3 || image.width <= 0 || image.height <= 0)
        return false;
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3u + 3u) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(image.height);
    CBinaryWriter out;
    // BITMAPFILEHEADER
    out.PutU8('B');
    out.PutU8('M');
    out.PutU32(14 + 40 + dataBytes);
    out.PutU32(0);
    out.PutU32(14 + 40);
    // BITMAPINFOHEADER: bottom-up rows, 24 bits, no compression
    out.PutU32(40);
    out.PutI32(image.width);
    out.PutI32(image.height);
    out.PutU16(1);
    out.PutU16(24);
    out.PutU32(0);
    out.PutU32(dataBytes);
    out.PutI32(2835); // 72 dpi
    out.PutI32(2835);
    out.PutU32(0);
    out.PutU32(0);
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.At(x, y);
            out.PutU8(p[2]);
            out.PutU8(p[1]);
            out.PutU8(p[0]);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3u; pad < rowBytes; ++pad)
            out.PutU8(0);
    }
    return out.SaveTo(path.c_str());
}

bool SaveTGA(const std::string& path, const GEN_IMAGE& image)
{
    if ((image.channels != 3 && image.channels != 4) || image.width <= 0 || image.height <= 0 ||
        image.width > 65535 || image.height > 65535)
        return false;
    CBinaryWriter out;
    out.PutU8(0); // no image ID
    out.PutU8(0); // no colour map
    out.PutU8(2); // uncompressed true colour
    for (int i = 0; i < 5; ++i)
        out.PutU8(0); // colour-map fields
    out.PutU16(0);    // x origin
    out.PutU16(0);    // y origin
    out.PutU16(static_cast<uint16_t>(image.width));
    out.PutU16(static_cast<uint16_t>(image.height));
    out.PutU8(static_cast<uint8_t>(image.channels * 8));
    out.PutU8(image.channels == 4 ? 8 : 0); // alpha bits; origin bottom-left
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.At(x, y);
            out.PutU8(p[2]);
            out.PutU8(p[1]);
            out.PutU8(p[0]);
            if (image.channels == 4)
                out.PutU8(p[3]);
        }
    return out.SaveTo(path.c_str());
}

namespace
{
struct JPEG_ERROR
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    JPEG_ERROR* err = reinterpret_cast<JPEG_ERROR*>(info->err);
    std::longjmp(err->jump, 1);
}

// Compresses into a buffer allocated by libjpeg (freed by the caller with free); only plain data
// lives in this frame, so the error jump skips no destructor.
bool CompressJpeg(const GEN_IMAGE& image, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct info;
    JPEG_ERROR err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegFail;
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.dct_method = JDCT_ISLOW;
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // JPEG stores the top row first; the picture keeps the bottom row first.
    while (info.next_scanline < info.image_height)
    {
        const int y = image.height - 1 - static_cast<int>(info.next_scanline);
        JSAMPROW row = const_cast<JSAMPROW>(image.At(0, y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
} // namespace

bool SaveJPEG(const std::string& path, const GEN_IMAGE& image, int quality)
{
    if (image.channels != 3 || image.width <= 0 || image.height <= 0)
        return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = CompressJpeg(image, quality < 1 ? 1 : (quality > 100 ? 100 : quality), &buffer, &size);
    bool saved = false;
    if (ok && buffer)
    {
        CBinaryWriter out;
        out.PutRaw(buffer, size);
        saved = out.SaveTo(path.c_str());
    }
    std::free(buffer);
    return saved;
}

bool SaveImage(const std::string& path, const GEN_IMAGE& image)
{
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    if (ext == ".bmp")
        return SaveBMP(path, image);
    if (ext == ".tga")
        return SaveTGA(path, image);
    if (ext == ".jpg")
        return SaveJPEG(path, image, 90);
    return false;
}
