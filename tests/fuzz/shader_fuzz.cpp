// Fuzzes the shader include preprocessor on a small file set: the input, split at its zero bytes,
// is the text of up to four files "a.glsl" to "d.glsl" in the shader folder (a file the input does
// not reach is absent), and "a.glsl" is loaded. The expanded text never passes the size cap.
#include "fuzz/fuzz_support.h"

#include "render/shader_source.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
const char* const kFiles[] = {"shaders/a.glsl", "shaders/b.glsl", "shaders/c.glsl", "shaders/d.glsl"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    mkdir("shaders", 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t start = 0;
    for (const char* file : kFiles)
    {
        if (start > size)
        {
            std::remove(file);
            continue;
        }
        const void* zero = std::memchr(data + start, 0, size - start);
        const size_t end = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
        WriteInput(file, data + start, end - start);
        start = end + 1;
    }
    const std::optional<std::string> text = LoadShaderSource("a.glsl");
    Require(!text || text->size() <= kMaxShaderSourceBytes, "the expanded text is within the cap");
    return 0;
}
