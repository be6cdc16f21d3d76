// The properties every image reader's result must have, shared by the JPEG and TGA harnesses.
#pragma once

#include "fuzz/fuzz_support.h"

#include "platform/bmp_decoder.h"
#include "render/image.h"

// A refused file leaves the image empty; a read one is within the size caps and holds three or
// four bytes per pixel as its alpha flag says.
inline void CheckImage(const CImage& image, bool loaded)
{
    if (!loaded)
    {
        Require(image.pixels.empty() && image.width == 0 && image.height == 0, "a refused image is empty");
        return;
    }
    Require(image.width > 0 && image.height > 0 && image.width <= kMaxDIBSide &&
                image.height <= kMaxDIBSide &&
                static_cast<long long>(image.width) * image.height <= kMaxDIBPixels,
            "a read image is within the size caps");
    const size_t channels = image.alpha ? 4 : 3;
    Require(image.bitsPerPixel == static_cast<int>(channels * 8), "bits per pixel match the alpha flag");
    Require(image.pixels.size() == size_t(image.width) * image.height * channels, "whole pixels, no more");
}
