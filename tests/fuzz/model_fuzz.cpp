// Fuzzes the XQ2 model reader (header, the four mesh kinds, materials, bone records) through its
// CPU-only load, which builds every mesh and the skeleton but uploads nothing and opens no texture,
// then runs one animation step of a skinned model and asks for its skinning matrices.
#include "fuzz/fuzz_support.h"

#include "anim/animated_skeleton.h"
#include "assets/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput("m.xq2", data, size);
    CMODEL model;
    if (!model.Load("m.xq2", MODEL_LOAD::CPU_ONLY))
        return 0;
    Require(model.GetMeshes().size() ==
                size_t(model.GetGeometryCount()) + model.GetCollisionCount() + model.GetNGSCount(),
            "the mesh groups add up to the mesh list");
    for (unsigned i = 0; i < model.GetMaterialCount(); ++i)
        Require(model.GetMaterial(i) != nullptr, "every counted material exists");
    if (CAnimatedSkeleton* skeleton = model.GetAnimatedSkeleton())
    {
        skeleton->Update(0.04f);
        skeleton->GetSkinningMatrices();
    }
    return 0;
}
