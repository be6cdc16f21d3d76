// Reading an XQ2 model (header, mesh records, extra byte, materials, bones), grouping its meshes,
// drawing and releasing it.
#include "assets/model.h"

#include "anim/animated_skeleton.h"
#include "core/log.h"
#include "core/mem_file.h"
#include "assets/material.h"
#include "assets/mesh_factory.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "render/image_prefetch.h"
#include "render/renderer.h"
#include "render/shader_program.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char kMagic[3] = {'X', 'Q', '2'};
constexpr int kMajorVersion = 0;
constexpr int kMinorVersion = 5;

// The smallest records the counts of the header announce, for the size check before anything is
// allocated: an empty name and a body with zero vertices and triangles; a material with empty
// strings; a bone with an empty name.
constexpr size_t kMinMeshRecordSize = 1 + 3 * 2;
constexpr size_t kMinMaterialRecordSize = 1 + 2 + 1 + 1;
constexpr size_t kMinBoneRecordSize = 1 + 4 + 6 * 4;

// Drawable meshes first, then collision shapes, then nodes.
int GroupOf(const CMeshBase* mesh)
{
    switch (mesh->Kind())
    {
    case MESH_KIND::COLLISION:
        return 1;
    case MESH_KIND::NGS:
        return 2;
    default:
        return 0;
    }
}
} // namespace

CMODEL::CMODEL() = default;

CMODEL::~CMODEL()
{
    Release();
}

bool CMODEL::Load(const char* path, MODEL_LOAD mode)
{
    CLog& log = CLog::Instance();
    log.Info("Adding model %s ...", path);
    if (!meshes.empty() || materials || skeleton)
        Release();
    CMemFile f(path);
    if (f.IsError())
    {
        log.Error(" - File not found!");
        f.Close();
        return false;
    }
    const bool ok = ReadModel(f, path, mode);
    f.Close();
    return ok;
}

bool CMODEL::ReadModel(CMemFile& f, const char* path, MODEL_LOAD mode)
{
    CLog& log = CLog::Instance();
    char magic[3] = {0, 0, 0};
    if (f.Read(magic, 3) != 3 || std::memcmp(magic, kMagic, 3) != 0)
    {
        log.Error(" - Not a XQ2 model!");
        return false;
    }
    uint8_t version[2] = {0, 0};
    if (f.Read(version, 2) != 2)
    {
        log.Error(" - %s: data end inside the header", path);
        return false;
    }
    if (version[0] != kMajorVersion || version[1] != kMinorVersion)
    {
        log.Error(" - bad version (this: %d.%d -> supported: %d.%d)", version[0], version[1], kMajorVersion,
                  kMinorVersion);
        return false;
    }
    // Mesh count, animation count, material count, bone count.
    uint16_t counts[4] = {0, 0, 0, 0};
    if (f.Read(counts, 4) != 4)
    {
        log.Error(" - %s: data end inside the header", path);
        return false;
    }
    const unsigned meshCount = counts[0], animationCount = counts[1], boneCount = counts[3];
    const size_t needed = meshCount * kMinMeshRecordSize + 1 + counts[2] * kMinMaterialRecordSize +
                          boneCount * kMinBoneRecordSize;
    if (needed > f.Remaining())
    {
        log.Error(" - %s: %u meshes, %u materials and %u bones need at least %zu bytes, %zu left", path,
                  meshCount, counts[2], boneCount, needed, f.Remaining());
        return false;
    }

    // The meshes keep pointers into the material array, which the material records fill later.
    material_count = counts[2];
    materials.reset(new MATERIAL[material_count]);

    MESH_CONTEXT context;
    context.path = path;
    context.materials = materials.get();
    context.materialCount = material_count;
    context.boneCount = boneCount;
    context.upload = mode == MODEL_LOAD::WITH_GPU;
    meshes.reserve(meshCount);
    for (unsigned i = 0; i < meshCount; ++i)
    {
        std::unique_ptr<CMeshBase> mesh = CreateMesh(f, context, boneCount > 0);
        if (!mesh)
            return false;
        meshes.push_back(mesh.release());
        geometry_count = static_cast<uint16_t>(meshes.size());
    }
    SortMeshes();

    if (f.Read(&extra_byte, 1) != 1)
    {
        log.Error(" - %s: data end after the mesh records", path);
        return false;
    }
    if (!ReadMaterials(f, path, mode))
        return false;

    if (boneCount > 0)
    {
        skeleton.reset(new CAnimatedSkeleton(f, boneCount));
        const unsigned read = skeleton->GetSkeleton().GetBoneCount();
        if (!skeleton->IsLoaded() || read != boneCount)
        {
            log.Error(" - %s: %u of %u bone records complete", path, read, boneCount);
            return false;
        }
        if (animationCount > 0)
            skeleton->LoadAnimations(f, animationCount);
    }
    return true;
}

bool CMODEL::ReadMaterials(CMemFile& f, const char* path, MODEL_LOAD mode)
{
    // First every record (no log lines come from reading them), then the textures in record order,
    // so that the images decode side by side on worker threads while each is uploaded in turn; the
    // lines of the texture manager and the data-end line come in the order of the records.
    unsigned named = 0;  // records whose texture name was read: they take their texture
    unsigned failed = 0; // the record cut short, when !ok
    bool ok = true;
    for (unsigned i = 0; ok && i < material_count; ++i)
    {
        failed = i;
        MATERIAL& m = materials[i];
        uint16_t typeId = 0; // read and ignored
        ok = f.ReadStringInto(m.name, MATERIAL::kNameSize) && f.Read(&typeId, 1) == 1 &&
             f.ReadStringInto(m.texture_name, MATERIAL::kTextureNameSize);
        named += ok ? 1 : 0;
        ok = ok && f.Read(&m.flags, 1) == 1;
        // Bits 0-2 each announce one string, read and ignored.
        for (unsigned bit = 0; ok && bit < 3; ++bit)
            if (m.flags & (1u << bit))
                ok = f.SkipString();
    }
    textured_count = named;
    // A load read ahead on a worker thread (CPU only) marks here where the texture lines belong.
    if (mode == MODEL_LOAD::WITH_GPU)
        AcquireTextures();
    else
        CLogCapture::Split();
    if (!ok)
    {
        CLog::Instance().Error(" - %s: data end inside material %u", path, failed);
        return false;
    }
    return true;
}

void CMODEL::AcquireTextures()
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < textured_count; ++i)
        names.emplace_back(materials[i].texture_name);
    CImagePrefetch::Instance().PrefetchTextures(names);
    for (unsigned i = 0; i < textured_count; ++i)
        materials[i].AcquireTexture();
}

void CMODEL::CreateGpuResources()
{
    for (size_t i = 0; i < geometry_count && i < meshes.size(); ++i)
    {
        CMeshBase* mesh = meshes[i];
        if (mesh->Kind() == MESH_KIND::GEOM)
            static_cast<CMeshGeom*>(mesh)->CreateGeometry();
        else if (mesh->Kind() == MESH_KIND::GEOM_SKINNED)
            static_cast<CMeshGeomSkinned*>(mesh)->CreateGeometry();
    }
    AcquireTextures();
}

void CMODEL::SortMeshes()
{
    std::stable_sort(meshes.begin(), meshes.end(),
                     [](const CMeshBase* a, const CMeshBase* b) { return GroupOf(a) < GroupOf(b); });
    geometry_count = collision_count = ngs_count = 0;
    for (const CMeshBase* mesh : meshes)
    {
        const int group = GroupOf(mesh);
        ++(group == 0 ? geometry_count : group == 1 ? collision_count : ngs_count);
    }
}

MATERIAL* CMODEL::GetMaterial(unsigned index) const
{
    return index < material_count ? &materials[index] : nullptr;
}

CMeshBase* CMODEL::FindMesh(const char* name, bool ngs) const
{
    const size_t first = ngs ? geometry_count + collision_count : 0;
    const size_t last = ngs ? first + ngs_count : geometry_count;
    for (size_t i = first; i < last && i < meshes.size(); ++i)
        if (std::strcmp(meshes[i]->GetName(), name) == 0)
            return meshes[i];
    return nullptr;
}

void CMODEL::DrawMeshes()
{
    CRenderer& r = CRenderer::Instance();
    r.PushMatrix();
    r.MultMatrix(transform);
    for (size_t i = 0; i < geometry_count && i < meshes.size(); ++i)
    {
        r.PushMatrix();
        CMeshBase* mesh = meshes[i];
        if (mesh->Kind() == MESH_KIND::GEOM)
            static_cast<CMeshGeom*>(mesh)->Draw();
        else if (mesh->Kind() == MESH_KIND::GEOM_SKINNED)
            static_cast<CMeshGeomSkinned*>(mesh)->Draw();
        r.PopMatrix();
    }
    r.PopMatrix();
    r.UploadModelView();
    r.ActiveTexture(GL_TEXTURE0);
}

void CMODEL::Draw()
{
    if (CShaderProgram* program = CRenderer::Instance().GetCurrentProgram())
        program->SetUniform1i("decalMap", 0);
    DrawMeshes();
}

void CMODEL::DrawSkinned()
{
    if (!skeleton)
    {
        Draw();
        return;
    }
    CShaderProgram* program = CRenderer::Instance().GetCurrentProgram();
    const mat4* matrices = skeleton->GetSkinningMatrices();
    if (program)
    {
        program->SetUniform1i("decalMap", 0);
        program->SetUniformMatrix4Array("bones", std::min(skinning_count, kMaxSkinningMatrices),
                                        matrices[0].m);
    }
    DrawMeshes();
}

void CMODEL::DrawSkeleton()
{
    if (!skeleton)
        return;
    CRenderer& r = CRenderer::Instance();
    r.PushMatrix();
    r.MultMatrix(transform);
    r.UploadModelView();
    skeleton->GetSkeleton().DebugDraw();
    r.PopMatrix();
    r.UploadModelView();
}

void CMODEL::Release()
{
    // Collision shapes first, then the drawable meshes and the nodes.
    const size_t firstCollision = std::min<size_t>(geometry_count, meshes.size());
    const size_t endCollision = std::min<size_t>(firstCollision + collision_count, meshes.size());
    for (size_t i = firstCollision; i < endCollision; ++i)
    {
        delete meshes[i];
        meshes[i] = nullptr;
    }
    for (CMeshBase*& mesh : meshes)
    {
        delete mesh;
        mesh = nullptr;
    }
    meshes.clear();
    materials.reset();
    skeleton.reset();
    geometry_count = collision_count = ngs_count = material_count = 0;
    textured_count = 0;
    transform.Identity();
}
