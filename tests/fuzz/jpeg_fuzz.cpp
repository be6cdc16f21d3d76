// Fuzzes the JPEG reader (libjpeg's decompression behind CImage::LoadJPG, with its memory, size and
// error handling), from a file in the scratch folder as the texture path reads it.
#include "fuzz/image_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("t.jpg", data, size);
    CImage image;
    const bool loaded = image.LoadJPG("t.jpg");
    CheckImage(image, loaded);
    return 0;
}
