// Fuzzes the ".xq2morph" reader. The expected vertex count is the one the file announces (bytes
// 11 and 12), so the checks past the vertex count are reached; the property checked is that the
// data hold exactly vertex count x target count x 4 floats.
#include "fuzz/fuzz_support.h"

#include "anim/morph_target.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint16_t announced = 0;
    if (size >= 13)
        std::memcpy(&announced, data + 11, 2);
    // Now and then a count one off, so the mismatch path runs too.
    if (size > 0 && data[0] == 'x')
        ++announced;
    WriteInput("t.xq2morph", data, size);
    CMorphTargetData morph;
    if (!morph.Load("t.xq2morph", announced))
    {
        Require(morph.GetData() == nullptr, "a failed load keeps no data");
        return 0;
    }
    Require(morph.GetTargetCount() >= 0 && morph.GetTargetCount() <= CMorphTargetData::kMaxTargets,
            "the target count is in range");
    Require(morph.GetFloatCount() == size_t(morph.GetVertexCount()) * morph.GetTargetCount() * 4,
            "the data hold four floats per vertex per target");
    morph.Release();
    Require(morph.GetData() == nullptr && morph.GetFloatCount() == 0, "Release frees the data");
    return 0;
}
