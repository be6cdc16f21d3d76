// JPEG writers for the tests: libjpeg's compressor at full quality, and with a scan script of our own.
#include "support/jpeg_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace
{
// Compresses rows (top row first) of the given components; configure sets the encoder up between
// the defaults and the start (quality, progression, a scan script).
template <typename Configure>
std::string Encode(int width, int height, int components, const unsigned char* pixels, Configure configure)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler prints a fatal libjpeg error and ends the process, so Encode has no
    // failure path of its own.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the memory destination allocates the output itself with malloc
    // and enlarges it as needed. Pointer and size are final after jpeg_finish_compress, so the
    // copy below must come later; destroying the compressor leaves the buffer to the caller to
    // free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that must be set first, and they overwrite earlier
    // settings, so configure runs after them.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. Rows are tightly packed:
    // at width 4 with 3 components, row 2 starts at byte 24.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row =
            const_cast<unsigned char*>(pixels + info.next_scanline * static_cast<size_t>(width) * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}
} // namespace

std::string EncodeJPEG(int width, int height, int components, const std::vector<unsigned char>& pixels,
                       bool progressive)
{
    return Encode(width, height, components, pixels.data(),
                  [progressive](jpeg_compress_struct& info)
                  {
                      jpeg_set_quality(&info, 100, TRUE);
                      if (!progressive)
                          return;
                      // For RGB input the defaults sample luma 2x2 and so halve the chroma in both
                      // directions; factors of 1 keep all components at full resolution.
                      for (int c = 0; c < info.num_components; ++c)
                          info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
                      jpeg_simple_progression(&info);
                  });
}

std::string ManyScanJPEG(int width, int height, int scans)
{
    std::vector<jpeg_scan_info> script;
    // The fields after the component list are the first and last coefficient, then the previous
    // and the new bit position. Ending at coefficient 0 rather than 63 is what makes libjpeg treat
    // the script as progressive, even when this is its one scan.
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64 && static_cast<int>(script.size()) < scans; ++k)
    {
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, 10});
        // Each refinement adds one bit, from al + 1 down to al, and must follow the scan before
        // it. A coefficient takes 11 scans, so the full script has 1 + 63 * 11 = 694. With scans =
        // 14: DC, 11 for k = 1, then the first scan and one refinement of k = 2.
        for (int al = 9; al >= 0 && static_cast<int>(script.size()) < scans; --al)
            script.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    std::vector<unsigned char> noise(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The fixed seed gives the same picture on every run; the top byte is used because the low
    // bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    for (unsigned char& v : noise)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<unsigned char>(state >> 24);
    }
    return Encode(width, height, 1, noise.data(),
                  [&script](jpeg_compress_struct& info)
                  {
                      // The encoder keeps a pointer to the script, which therefore has to outlive
                      // the Encode call.
                      info.scan_info = script.data();
                      info.num_scans = static_cast<int>(script.size());
                  });
}

int CountJpegScans(const std::string& jpeg)
{
    int n = 0;
    // Entropy-coded data follows an FF byte with a stuffed 00 or a restart marker, so scan data
    // adds no false matches. Writing i + 1 < size also keeps an empty string from wrapping around.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        n += jpeg[i] == '\xFF' && jpeg[i + 1] == '\xDA';
    return n;
}
