// The XQ2 writer and its consistency check.
#include "tools/writers/model_writer.h"

#include "assets/mesh_factory.h"
#include "assets/mesh_geom_skinned.h"

namespace
{
// A model is checked, serialised into a memory buffer and only then written to disk; SaveModel
// runs the three steps in that order. ValidateModel tests what the reader would refuse or misread,
// while WriteModel tests only that the sizes fit their fields. The file does not store a mesh's
// kind, so the name and the presence of bones must lead the reader to the kind that was written.
// Records follow one another without offsets, so the order of the writes is the format.
constexpr size_t kMaxCount = 0xFFFF;
constexpr size_t kMaxName = 63;
constexpr size_t kMaxTextureName = 22;

// Returns false so that a check can report and fail in one statement. The caller may pass null
// when it does not want the text.
bool Problem(std::string* problem, const std::string& text)
{
    if (problem)
        *problem = text;
    return false;
}

bool CountsFit(const MODEL_RECORD& model)
{
    // These sizes are cast to 16 bits when written; 65536 would be stored as 0 and the reader
    // would lose its place.
    if (model.meshes.size() > kMaxCount || model.materials.size() > kMaxCount ||
        model.bones.size() > kMaxCount)
        return false;
    for (const MESH_RECORD& m : model.meshes)
    {
        if (m.vertices.size() > kMaxCount || m.skinned_vertices.size() > kMaxCount ||
            m.triangles.size() > kMaxCount || m.positions.size() > kMaxCount || m.indices.size() > kMaxCount)
            return false;
        // The influence mask and the reader's arrays have room for four.
        for (const SKINNED_VERTEX_RECORD& v : m.skinned_vertices)
            if (v.influences.size() > 4)
                return false;
    }
    return true;
}

// Writes only the fields that belong to the mesh's kind; whatever the other vectors of the record
// hold is dropped silently.
void WriteMesh(CBinaryWriter& out, const MESH_RECORD& m)
{
    out.PutString(m.name);
    switch (m.kind)
    {
    case MESH_KIND::GEOM:
        out.PutU16(m.material);
        out.PutU16(static_cast<uint16_t>(m.vertices.size()));
        // The structs are copied as they lie in memory, so changing the members or padding of
        // VERTEX_POS_UV or TRIANGLE changes the file format.
        out.PutRaw(m.vertices.data(), m.vertices.size() * sizeof(VERTEX_POS_UV));
        out.PutU16(static_cast<uint16_t>(m.triangles.size()));
        out.PutRaw(m.triangles.data(), m.triangles.size() * sizeof(TRIANGLE));
        break;
    case MESH_KIND::GEOM_SKINNED:
        out.PutU16(m.material);
        out.PutU16(static_cast<uint16_t>(m.skinned_vertices.size()));
        for (const SKINNED_VERTEX_RECORD& v : m.skinned_vertices)
        {
            out.PutFloat(v.x);
            out.PutFloat(v.y);
            out.PutFloat(v.z);
            out.PutFloat(v.u);
            out.PutFloat(v.v);
            // One low bit is set per influence, and that many floats follow: three influences give
            // (1 << 3) - 1 = 7, none gives 0 and no floats.
            out.PutU8(static_cast<uint8_t>((1u << v.influences.size()) - 1));
            for (const SKIN_INFLUENCE& i : v.influences)
                out.PutFloat(PackInfluence(i.bone, i.weight));
        }
        out.PutU16(static_cast<uint16_t>(m.triangles.size()));
        out.PutRaw(m.triangles.data(), m.triangles.size() * sizeof(TRIANGLE));
        break;
    case MESH_KIND::COLLISION:
        out.PutU16(m.material);
        out.PutU16(static_cast<uint16_t>(m.positions.size()));
        for (const vec& p : m.positions)
            out.PutVec(p);
        // This counts single indices, unlike the other kinds, which count whole triangles.
        out.PutU16(static_cast<uint16_t>(m.indices.size()));
        for (uint16_t i : m.indices)
            out.PutU16(i);
        break;
    case MESH_KIND::NGS:
        // This kind has no material index, which is why validation skips the material test for it.
        out.PutVec(m.box_min);
        out.PutVec(m.box_max);
        out.PutVec(StoredRotation(m.rotation));
        break;
    }
}

void WriteMaterial(CBinaryWriter& out, const MATERIAL_RECORD& m)
{
    out.PutString(m.name);
    out.PutU16(m.type_id);
    out.PutString(m.texture);
    out.PutU8(m.flags);
    // The low three flag bits say which extra strings follow, in bit order: flags 5 writes
    // extra[0] and extra[2]. A string whose bit is clear is not written.
    for (unsigned bit = 0; bit < 3; ++bit)
        if (m.flags & (1u << bit))
            out.PutString(m.extra[bit]);
}

std::string MeshLabel(size_t index, const MESH_RECORD& m)
{
    return "mesh " + std::to_string(index) + " (" + m.name + ")";
}

bool ValidateTriangles(const std::vector<TRIANGLE>& triangles, size_t vertexCount, const std::string& label,
                       std::string* problem)
{
    // An empty triangle list passes, but with no vertices the first triangle fails.
    for (const TRIANGLE& t : triangles)
        for (uint16_t i : t.index)
            if (i >= vertexCount)
                return Problem(problem, label + ": vertex index " + std::to_string(i) + " out of range");
    return true;
}

bool ValidateMesh(const MODEL_RECORD& model, size_t index, std::string* problem)
{
    const MESH_RECORD& m = model.meshes[index];
    const std::string label = MeshLabel(index, m);
    if (m.name.size() > kMaxName)
        return Problem(problem, label + ": name longer than 63 bytes");
    // A mismatch would make the reader parse this mesh with the layout of another kind and go
    // astray for the rest of the file.
    if (MeshKindForName(m.name.c_str(), !model.bones.empty()) != m.kind)
        return Problem(problem, label + ": the reader takes this name for another kind of mesh");
    if (m.kind != MESH_KIND::NGS && m.material >= model.materials.size())
        return Problem(problem, label + ": material index out of range");
    switch (m.kind)
    {
    case MESH_KIND::GEOM:
        return ValidateTriangles(m.triangles, m.vertices.size(), label, problem);
    case MESH_KIND::GEOM_SKINNED:
        for (const SKINNED_VERTEX_RECORD& v : m.skinned_vertices)
        {
            if (v.influences.size() > 4)
                return Problem(problem, label + ": more than four influences");
            for (const SKIN_INFLUENCE& i : v.influences)
            {
                if (i.bone < 0 || static_cast<size_t>(i.bone) >= model.bones.size())
                    return Problem(problem, label + ": influence names bone " + std::to_string(i.bone));
                // Written as a negated range so that NaN fails too. Zero is refused because bone 5
                // with weight 0 would pack to 5, the value for bone 4 at full weight.
                if (!(i.weight > 0.0f && i.weight <= 1.0f))
                    return Problem(problem, label + ": influence weight outside (0, 1]");
                // A weight too small for the bone's float spacing would read as the bone below.
                const float packed[4] = {PackInfluence(i.bone, i.weight), 0, 0, 0};
                float weights[4], bones[4];
                UnpackInfluences(packed, 1u, weights, bones);
                // Packing and unpacking shows the rounding. Floats near 200 are about 0.000015
                // apart, so bone 200 with weight 0.000005 packs to exactly 200 and reads back as
                // bone 199.
                if (bones[0] != static_cast<float>(i.bone))
                    return Problem(problem, label + ": influence weight too small to store");
            }
        }
        return ValidateTriangles(m.triangles, m.skinned_vertices.size(), label, problem);
    case MESH_KIND::COLLISION:
        for (uint16_t i : m.indices)
            if (i >= m.positions.size())
                return Problem(problem, label + ": index " + std::to_string(i) + " out of range");
        return true;
    case MESH_KIND::NGS:
        return true;
    }
    return true;
}
} // namespace

// Bone and weight share one float: bone 4 at 0.25 becomes 4.25, and at full weight 5. A whole
// number therefore means the bone below it at full weight. Weights above 1 are stored as 1.
float PackInfluence(int bone, float weight)
{
    if (weight >= 1.0f)
        return static_cast<float>(bone + 1);
    return static_cast<float>(bone) + weight;
}

bool ValidateModel(const MODEL_RECORD& model, std::string* problem)
{
    // Sizes come first, so the later checks work on counts that are known to fit.
    if (!CountsFit(model))
        return Problem(problem, "a count does not fit 16 bits or a vertex has more than four influences");
    if (model.version_major != 0 || model.version_minor != 5)
        return Problem(problem, "the reader accepts version 0.5 only");
    for (size_t i = 0; i < model.meshes.size(); ++i)
        if (!ValidateMesh(model, i, problem))
            return false;
    for (size_t i = 0; i < model.materials.size(); ++i)
    {
        const MATERIAL_RECORD& m = model.materials[i];
        if (m.name.size() > kMaxName)
            return Problem(problem, "material " + std::to_string(i) + ": name longer than 63 bytes");
        if (m.texture.size() > kMaxTextureName)
            return Problem(problem, "material " + std::to_string(i) + ": texture name longer than 22 bytes");
    }
    for (size_t i = 0; i < model.bones.size(); ++i)
    {
        const BONE_RECORD& b = model.bones[i];
        if (b.name.size() > kMaxName)
            return Problem(problem, "bone " + std::to_string(i) + ": name longer than 63 bytes");
        // Parents come before their children, so one forward pass can resolve the hierarchy and no
        // cycle is possible. Bone 0 can only have -1.
        if (b.parent < -1 || b.parent >= static_cast<int>(i))
            return Problem(problem, "bone " + std::to_string(i) + ": parent must be -1 or an earlier bone");
    }
    return true;
}

bool WriteModel(CBinaryWriter& out, const MODEL_RECORD& model)
{
    // Repeated here because this function can be called without ValidateModel. It checks sizes
    // only, not indices, names or the version.
    if (!CountsFit(model))
        return false;
    // Three bytes without a terminating NUL. With the version and the four counts the header takes
    // 13 bytes.
    out.PutRaw("XQ2", 3);
    out.PutU8(model.version_major);
    out.PutU8(model.version_minor);
    out.PutU16(static_cast<uint16_t>(model.meshes.size()));
    out.PutU16(model.animation_count);
    out.PutU16(static_cast<uint16_t>(model.materials.size()));
    out.PutU16(static_cast<uint16_t>(model.bones.size()));
    for (const MESH_RECORD& m : model.meshes)
        WriteMesh(out, m);
    // This byte lies between the meshes and the materials; leaving it out would shift the rest of
    // the file.
    out.PutU8(model.extra_byte);
    for (const MATERIAL_RECORD& m : model.materials)
        WriteMaterial(out, m);
    WriteBoneRecords(out, model.bones);
    return true;
}

bool SaveModel(const char* path, const MODEL_RECORD& model, std::string* problem)
{
    // Nothing is opened before validation passes, so a rejected model leaves an existing file at
    // path untouched. On success problem keeps its old text.
    if (!ValidateModel(model, problem))
        return false;
    CBinaryWriter out;
    if (!WriteModel(out, model))
        return Problem(problem, "the model does not fit the format");
    if (!out.SaveTo(path))
        return Problem(problem, std::string("cannot write ") + path);
    return true;
}
