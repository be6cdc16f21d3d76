// CMODEL: a model loaded from an XQ2 file: its meshes (drawable, collision, node groups), its
// materials, its animated skeleton and its placement. Owned by the model cache (CModelManager);
// the demo scene positions and draws it.
#pragma once

#include "math/mat4.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimatedSkeleton;
class CMeshBase;
class CMemFile;
struct MATERIAL;

// Whether Load also creates what lives on the GPU (mesh geometry, material textures). Without it
// the model holds the file's data only, which needs no OpenGL context (tools, tests, benchmarks).
enum class MODEL_LOAD
{
    WITH_GPU,
    CPU_ONLY
};

class CMODEL
{
public:
    CMODEL();
    ~CMODEL(); // runs Release

    CMODEL(const CMODEL&) = delete; // owns meshes, materials and skeleton
    CMODEL& operator=(const CMODEL&) = delete;

    // Reads the file at path (relative to the working directory) into this empty model. False, with
    // an error line, when the file is missing, not an XQ2 0.5 model, cut short, or holds a count or
    // index out of range; what was built so far stays until Release.
    bool Load(const char* path, MODEL_LOAD mode = MODEL_LOAD::WITH_GPU);
    // What a WITH_GPU load adds to a CPU_ONLY one, in its order: the drawable meshes' geometry, then
    // the textures of the materials whose records named one (their images decode side by side).
    // For a model read ahead on a worker thread; needs a current context.
    void CreateGpuResources();
    // The materials whose texture name was read (all of them unless the records are cut short).
    unsigned GetTexturedCount() const { return textured_count; }

    // Draws the drawable meshes inside the model transform with the program in use.
    void Draw();
    // As Draw, with the skeleton's skinning matrices (at most 32) set as "bones" first; a model
    // without skeleton is drawn with Draw.
    void DrawSkinned();
    // The bones as debug lines inside the model transform; nothing without skeleton.
    void DrawSkeleton();

    // The first drawable mesh (ngs false) or node (ngs true) whose name equals name; null if none.
    CMeshBase* FindMesh(const char* name, bool ngs) const;

    // All meshes: drawable ones, then collision shapes, then nodes, each group in file order.
    const std::vector<CMeshBase*>& GetMeshes() const { return meshes; }
    uint16_t GetGeometryCount() const { return geometry_count; }
    uint16_t GetCollisionCount() const { return collision_count; }
    uint16_t GetNGSCount() const { return ngs_count; }
    uint16_t GetMaterialCount() const { return material_count; }
    MATERIAL* GetMaterial(unsigned index) const;
    // Null when the file has no bones.
    CAnimatedSkeleton* GetAnimatedSkeleton() const { return skeleton.get(); }
    uint8_t GetExtraByte() const { return extra_byte; }
    // Placement of the model (model space to the caller's space); identity after construction.
    mat4& GetTransform() { return transform; }
    const mat4& GetTransform() const { return transform; }

    // Destroys collision meshes, then drawable meshes and nodes, then the materials (their texture
    // references go back), then the skeleton; counts 0, transform identity.
    void Release();

private:
    bool ReadModel(CMemFile& f, const char* path, MODEL_LOAD mode);
    bool ReadMaterials(CMemFile& f, const char* path, MODEL_LOAD mode);
    void AcquireTextures();
    void SortMeshes();
    void DrawMeshes();

    uint16_t geometry_count = 0;
    uint16_t collision_count = 0;
    uint16_t ngs_count = 0;
    std::vector<CMeshBase*> meshes; // owned: every mesh, grouped as GetMeshes says
    uint16_t material_count = 0;
    unsigned textured_count = 0;                 // leading materials whose texture name was read
    std::unique_ptr<MATERIAL[]> materials;       // owned: material_count entries; meshes point into it
    std::unique_ptr<CAnimatedSkeleton> skeleton; // owned: present when the file has bones
    uint8_t extra_byte = 0;                      // the byte after the mesh records; kept, unused
    mat4 transform;
};
