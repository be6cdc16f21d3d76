// BMP and TGA through stb_image_write, JPEG through libjpeg, for the generated textures.
#include "tools/makedata/image_file_writer.h"

#include "tools/writers/binary_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <stb_image_write.h>
#include <vector>

namespace
{
// stb_image_write's callback: appends each piece to the file's bytes.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<CBinaryWriter*>(context)->PutRaw(data, static_cast<size_t>(size));
}

// Rows go to stb_image_write top row first; the picture keeps the bottom row first.
std::vector<uint8_t> TopRowFirst(const GEN_IMAGE& image)
{
    const size_t row = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    std::vector<uint8_t> rows(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&rows[static_cast<size_t>(image.height - 1 - y) * row], image.At(0, y), row);
    return rows;
}
} // namespace

bool SaveBMP(const std::string& path, const GEN_IMAGE& image)
{
    if (image.channels != 3 || image.width <= 0 || image.height <= 0)
        return false;
    const std::vector<uint8_t> rows = TopRowFirst(image);
    CBinaryWriter out;
    if (!stbi_write_bmp_to_func(AppendBytes, &out, image.width, image.height, 3, rows.data()))
        return false;
    return out.SaveTo(path.c_str());
}

bool SaveTGA(const std::string& path, const GEN_IMAGE& image)
{
    if ((image.channels != 3 && image.channels != 4) || image.width <= 0 || image.height <= 0 ||
        image.width > 65535 || image.height > 65535)
        return false;
    const std::vector<uint8_t> rows = TopRowFirst(image);
    CBinaryWriter out;
    // The texture reader takes uncompressed files only.
    stbi_write_tga_with_rle = 0;
    if (!stbi_write_tga_to_func(AppendBytes, &out, image.width, image.height, image.channels, rows.data()))
        return false;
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
