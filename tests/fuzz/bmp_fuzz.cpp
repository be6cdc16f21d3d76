// Fuzzes the checked DIB decoder on bytes in memory (the BMP reader's whole work: CImage::LoadBMP
// only reads the file first). A decoded picture must be within the size caps and hold exactly three
// bytes per pixel.
#include "fuzz/fuzz_support.h"

#include "platform/bmp_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DIB_IMAGE image;
    if (!DecodeDIBImage(data, size, image))
    {
        Require(image.data.empty(), "a refused bitmap leaves no pixels");
        return 0;
    }
    Require(image.sizeX > 0 && image.sizeY > 0 && image.sizeX <= kMaxDIBSide && image.sizeY <= kMaxDIBSide &&
                static_cast<long long>(image.sizeX) * image.sizeY <= kMaxDIBPixels,
            "a decoded bitmap is within the size caps");
    Require(image.data.size() == size_t(image.sizeX) * image.sizeY * 3, "three bytes per pixel");
    return 0;
}
