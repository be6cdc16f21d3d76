// Reading the input through Assimp: triangulated, normals made where missing, large meshes split to
// the format's 16-bit counts; the FBX axis settings turned into one conversion matrix.
#include "tools/import/source_scene.h"

#include <assimp/postprocess.h>
#include <filesystem>
#include <system_error>

namespace
{
const unsigned kFlags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                        aiProcess_SplitLargeMeshes | aiProcess_ValidateDataStructure;

int MetaInt(const aiMetadata* meta, const char* key, int fallback)
{
    int32_t value = fallback;
    if (meta && meta->Get(key, value))
        return value;
    return fallback;
}

// FBX files name their up, front and right axes; the other formats reach Assimp as +Y up already
// (Collada's Z-up files are turned by Assimp itself).
DMAT AxisConversion(const aiScene* scene)
{
    const aiMetadata* meta = scene->mMetaData;
    if (!meta)
        return DMAT();
    int32_t probe = 0;
    if (!meta->Get("UpAxis", probe))
        return DMAT();
    const int up = MetaInt(meta, "UpAxis", 1), upSign = MetaInt(meta, "UpAxisSign", 1);
    const int front = MetaInt(meta, "FrontAxis", 2), frontSign = MetaInt(meta, "FrontAxisSign", 1);
    const int coord = MetaInt(meta, "CoordAxis", 0), coordSign = MetaInt(meta, "CoordAxisSign", 1);
    if (up < 0 || up > 2 || front < 0 || front > 2 || coord < 0 || coord > 2 || up == front || up == coord ||
        front == coord)
        return DMAT();
    // Rows: the source axis that becomes x (right), y (up) and z (front).
    DMAT m;
    double* rows[3] = {&m.a1, &m.b1, &m.c1};
    const int axis[3] = {coord, up, front};
    const int sign[3] = {coordSign, upSign, frontSign};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = c == axis[r] ? (sign[r] < 0 ? -1.0 : 1.0) : 0.0;
    return m;
}
} // namespace

bool ReadSource(const std::string& path, SOURCE_SCENE& out, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        error = path + ": file not found";
        return false;
    }
    out.path = path;
    out.folder = std::filesystem::path(path).parent_path().string();
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.bvh = ext == ".bvh";

    out.importer = std::make_unique<Assimp::Importer>();
    out.importer->SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    out.importer->SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, 65535);
    // Points and lines are not drawn; their meshes are removed.
    out.importer->SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    out.scene = out.importer->ReadFile(path, kFlags);
    if (!out.scene || !out.scene->mRootNode)
    {
        const char* why = out.importer->GetErrorString();
        error = path + ": cannot be read (" + (why && *why ? why : "unknown format") + ")";
        return false;
    }
    const bool meshes = !out.bvh && out.scene->mNumMeshes > 0;
    if (!meshes && out.scene->mNumAnimations == 0)
    {
        error = path + ": holds no mesh and no animation";
        return false;
    }
    out.axes = AxisConversion(out.scene);
    return true;
}
