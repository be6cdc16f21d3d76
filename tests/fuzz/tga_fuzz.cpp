// Fuzzes the uncompressed true-colour TGA reader behind CImage::LoadTGA (header, image id, origin
// bits, 24 and 32 bits), from a file in the scratch folder as the texture path reads it.
#include "fuzz/image_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("t.tga", data, size);
    CImage image;
    const bool loaded = image.LoadTGA("t.tga");
    CheckImage(image, loaded);
    return 0;
}
