// Fuzzes the bone records of a skinned model as the animated skeleton reads them: the first two
// bytes are the bone count of the model header (bounded, as the model reader bounds it, by the
// smallest record that fits the bytes left), the rest the records. A loaded skeleton then runs an
// animation step, which multiplies the bind poses, and hands out its skinning matrices.
#include "fuzz/fuzz_support.h"

#include "anim/animated_skeleton.h"
#include "core/mem_file.h"

#include <cstring>

namespace
{
constexpr size_t kMinBoneRecordSize = 1 + 4 + 6 * 4; // an empty name, the parent, six floats
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint16_t count = 0;
    std::memcpy(&count, data, 2);
    WriteInput("bones.bin", data + 2, size - 2);
    CMemFile f("bones.bin");
    Require(!f.IsError(), "the input file opens");
    if (count * kMinBoneRecordSize > f.Remaining())
        return 0;
    CAnimatedSkeleton skeleton(f, count);
    Require(skeleton.GetSkeleton().GetBoneCount() <= count, "no more bones than records");
    if (!skeleton.IsLoaded())
        return 0;
    Require(skeleton.GetSkeleton().GetBoneCount() == count, "a loaded skeleton holds every record");
    skeleton.Update(0.04f);
    skeleton.GetSkinningMatrices();
    return 0;
}
