// The many-scan JPEG writer: libjpeg's compressor with a scan script of our own.
#include "support/jpeg_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

std::string ManyScanJPEG(int width, int height, int scans)
{
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64 && static_cast<int>(script.size()) < scans; ++k)
    {
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, 10});
        for (int al = 9; al >= 0 && static_cast<int>(script.size()) < scans; --al)
            script.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width));
    std::uint32_t noise = 12345;
    while (info.next_scanline < info.image_height)
    {
        for (unsigned char& v : row)
        {
            noise = noise * 1664525u + 1013904223u;
            v = static_cast<unsigned char>(noise >> 24);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

int CountJpegScans(const std::string& jpeg)
{
    int n = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        n += jpeg[i] == '\xFF' && jpeg[i + 1] == '\xDA';
    return n;
}
