// Bounds of the model's vertices, bind or posed.
#include "viewer/model_bounds.h"

#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"

#include <algorithm>

namespace
{
constexpr float kNoWeight = 0.0001f; // below this total a vertex keeps its bind position (the shader's rule)

struct BOX
{
    vec low, high;
    // While this is set, Add takes the point as both corners, so the origin never stretches a box
    // whose points all lie away from it.
    bool empty = true;
    void Add(const vec& p)
    {
        low = empty ? p : vec(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = empty ? p : vec(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        empty = false;
    }
};

// Blends the bind position through four bone matrices by weight; without matrices the bind
// position is returned as it is.
vec Posed(const VERTEX_SKINNED& v, const mat4* skinning, int count)
{
    const vec bind(v.x, v.y, v.z);
    if (!skinning || count <= 0)
        return bind;
    vec sum(0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Bone indices are stored as floats, so adding 0.5 rounds them: 2.9999 gives 3. The clamp
        // keeps the lookup inside the array: with count 20, index 25 reads matrix 19.
        const int bone = std::clamp(static_cast<int>(v.bones[i] + 0.5f), 0, count - 1);
        const vec p = TransformPoint(skinning[bone], bind);
        sum = vec(sum.x + v.weights[i] * p.x, sum.y + v.weights[i] * p.y, sum.z + v.weights[i] * p.z);
        total += v.weights[i];
    }
    // The sum is not divided by total, so the weights are expected to add up to 1. With four zero
    // weights the sum would be the origin, hence the fallback to bind.
    return total < kNoWeight ? bind : sum;
}

// Calls fn(position) for every vertex of the model's geometry meshes, posed as ModelBounds says.
template <typename Fn> void ForEachVertex(const CMODEL& model, const mat4* skinning, int skinningCount, Fn fn)
{
    const std::vector<CMeshBase*>& meshes = model.GetMeshes();
    // Only the leading GetGeometryCount() entries are visited, and min keeps the index within the
    // list.
    const size_t geometry = std::min(meshes.size(), static_cast<size_t>(model.GetGeometryCount()));
    for (size_t i = 0; i < geometry; ++i)
    {
        const CMeshBase* mesh = meshes[i];
        // Kind decides which static_cast is valid. Rigid vertices ignore the matrices, and other
        // kinds contribute nothing.
        if (mesh->Kind() == MESH_KIND::GEOM)
            for (const VERTEX_POS_UV& v : static_cast<const CMeshGeom*>(mesh)->GetVertices())
                fn(vec(v.x, v.y, v.z));
        else if (mesh->Kind() == MESH_KIND::GEOM_SKINNED)
            for (const VERTEX_SKINNED& v : static_cast<const CMeshGeomSkinned*>(mesh)->GetVertices())
                fn(Posed(v, skinning, skinningCount));
    }
}
} // namespace

bool ModelBounds(const CMODEL& model, const mat4* skinning, int skinningCount, vec& low, vec& high)
{
    BOX box;
    ForEachVertex(model, skinning, skinningCount, [&box](const vec& p) { box.Add(p); });
    // Without vertices both corners become the origin and the result is false, so the outputs are
    // set either way.
    low = box.empty ? vec(0.0f, 0.0f, 0.0f) : box.low;
    high = box.empty ? vec(0.0f, 0.0f, 0.0f) : box.high;
    return !box.empty;
}

// Adds to the end of out without clearing it, in mesh order and then vertex order.
void AppendModelVertices(const CMODEL& model, const mat4* skinning, int skinningCount, std::vector<vec>& out)
{
    ForEachVertex(model, skinning, skinningCount, [&out](const vec& p) { out.push_back(p); });
}
