// Fuzzes the lenient config.ini reader. Whatever it reads must come back unchanged through the
// canonical file: Save followed by Load reproduces the values.
#include "fuzz/fuzz_support.h"

#include "core/config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("config.ini", data, size);
    CConfig& config = CConfig::Instance();
    config.Reset();
    Require(config.Load(), "an existing config.ini loads");
    const int16_t width = config.width, height = config.height;
    const int32_t bpp = config.bpp;
    const bool fullscreen = config.fullscreen;
    Require(config.Save(), "config.ini can be written");
    config.Reset();
    Require(config.Load(), "the saved config.ini loads");
    Require(config.width == width && config.height == height && config.bpp == bpp &&
                config.fullscreen == fullscreen,
            "Save followed by Load reproduces the values");
    return 0;
}
