// CImage::LoadJPG through libjpeg's classic (6b) decompression interface. Fatal decoder errors
// return here through setjmp/longjmp instead of ending the process; warnings are dropped.
#include "render/image.h"

#include "core/stop_request.h"
#include "platform/bmp_decoder.h"
#include "platform/file_io.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace
{
constexpr long kMaxDecoderMemory = 256L * 1024 * 1024;

struct ErrorManager
{
    jpeg_error_mgr standard; // first, so the library's pointer is also ours
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}

// Called by the decoder before each step of its input (every row of blocks and every marker): a
// file with more scans than any encoder writes would cost time in proportion to its scans, and a
// termination request must not wait for a large picture.
void CheckProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > CImage::kMaxJpegScans ||
        StopRequested())
        info->err->error_exit(info);
}

// Decodes into pixels (rows bottom to top). Only plain data lives in this frame, and nothing with
// a destructor is created between setjmp and the library calls that may jump back.
bool Decode(FILE* file, std::vector<unsigned char>& pixels, int& width, int& height)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    progress.progress_monitor = CheckProgress;
    // Trailing damage after the last row costs nothing: the picture is complete by then.
    volatile bool rowsDone = false;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = ErrorExit;
    errors.standard.output_message = OutputMessage;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return rowsDone;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    info.progress = &progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_RGB;
    const long long pixelCount = static_cast<long long>(info.image_width) * info.image_height;
    if (info.out_color_space != JCS_RGB || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > static_cast<unsigned>(kMaxDIBSide) ||
        info.image_height > static_cast<unsigned>(kMaxDIBSide) || pixelCount > kMaxDIBPixels)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    pixels.assign(rowBytes * static_cast<size_t>(height), 0);
    while (info.output_scanline < info.output_height)
    {
        // Top row first from the decoder, stored bottom row first.
        JSAMPROW row = pixels.data() + (info.output_height - 1 - info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    rowsDone = true;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

bool CImage::LoadJPG(const char* path)
{
    Clear();
    FILE* file = OpenFile(path, "rb");
    if (!file)
        return false;
    int w = 0, h = 0;
    const bool ok = Decode(file, pixels, w, h);
    std::fclose(file);
    if (!ok)
    {
        Clear();
        return false;
    }
    width = w;
    height = h;
    bitsPerPixel = 24;
    alpha = false;
    return true;
}
