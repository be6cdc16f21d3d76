// Named node: 36 bytes, nine floats.
#include "assets/mesh_ngs.h"

#include "core/mem_file.h"
#include "math/vec4.h"

bool CMeshNGS::Load(CMemFile& f, const MESH_CONTEXT& context)
{
    float values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (f.Read(values, 9) != 9)
        return Fail(context, "data end inside the node record");
    // values 0-5: the box corners, which nothing uses.
    transform.SetRotation(QuatFromXYZ(values[6], values[7], values[8]));
    return true;
}
