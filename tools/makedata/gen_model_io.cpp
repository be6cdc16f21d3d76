// Record conversion and saving with a message on failure.
#include "tools/makedata/gen_model_io.h"

#include "tools/writers/morph_writer.h"

#include <cstdio>

// Converts generated models and morph data into the records the file writers take, and saves them,
// with a line on stderr and a false result on failure. SaveGenModel goes through the conversion
// below, where the presence of bones decides for the whole model whether its meshes are written as
// skinned or static. Morph targets skip GEN_MODEL and are cut from one flat float array.
MODEL_RECORD ToModelRecord(const GEN_MODEL& model)
{
    MODEL_RECORD rec;
    const bool skinned = !model.bones.empty();
    for (const GEN_MATERIAL& m : model.materials)
    {
        MATERIAL_RECORD mr;
        mr.name = m.name;
        mr.texture = m.texture;
        rec.materials.push_back(mr);
    }
    for (const GEN_MESH& m : model.meshes)
    {
        MESH_RECORD mr;
        mr.name = m.name;
        mr.kind = skinned ? MESH_KIND::GEOM_SKINNED : MESH_KIND::GEOM;
        mr.material = static_cast<uint16_t>(m.material);
        for (const GEN_VERTEX& v : m.vertices)
        {
            if (skinned)
            {
                SKINNED_VERTEX_RECORD s;
                s.x = v.position.x;
                s.y = v.position.y;
                s.z = v.position.z;
                s.u = v.u;
                s.v = v.v;
                // Only the first influenceCount of the four slots are copied, so unused slots add
                // no zero-weight entries.
                for (int i = 0; i < v.influenceCount; ++i)
                    s.influences.push_back(SKIN_INFLUENCE{v.influences[i].bone, v.influences[i].weight});
                mr.skinned_vertices.push_back(s);
            }
            else
            {
                VERTEX_POS_UV s;
                s.x = v.position.x;
                s.y = v.position.y;
                s.z = v.position.z;
                s.u = v.u;
                s.v = v.v;
                mr.vertices.push_back(s);
            }
        }
        // Testing i + 2 drops an incomplete last triple and, unlike size() - 2, cannot wrap around
        // on an empty list.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        {
            TRIANGLE t;
            t.index[0] = m.indices[i];
            t.index[1] = m.indices[i + 1];
            t.index[2] = m.indices[i + 2];
            mr.triangles.push_back(t);
        }
        rec.meshes.push_back(std::move(mr));
    }
    rec.bones = model.bones;
    return rec;
}

bool SaveGenModel(const std::string& path, const GEN_MODEL& model)
{
    std::string problem;
    if (!SaveModel(path.c_str(), ToModelRecord(model), &problem))
    {
        std::fprintf(stderr, "makedata: cannot write %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    return true;
}

bool SaveGenMorphTargets(const std::string& path, int vertexCount, int targetCount,
                         const std::vector<float>& data)
{
    MORPH_TARGETS_RECORD rec;
    rec.vertex_count = static_cast<uint16_t>(vertexCount);
    // k is not reset between targets: data holds them back to back, four floats per vertex, so
    // with 100 vertices the second target starts at float 400.
    size_t k = 0;
    for (int t = 0; t < targetCount; ++t)
    {
        std::vector<vec4> target;
        for (int v = 0; v < vertexCount && k + 3 < data.size(); ++v, k += 4)
            target.push_back(vec4(data[k], data[k + 1], data[k + 2], data[k + 3]));
        rec.targets.push_back(std::move(target));
    }
    // The range test uses the original int because the cast above has already wrapped: 65536 would
    // be stored as 0. The test comes first, so such a count never reaches the writer.
    if (vertexCount < 0 || vertexCount > 0xFFFF || !SaveMorphTargets(path.c_str(), rec))
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    // Without this case an empty dir would give "/name", a path from the root.
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}
