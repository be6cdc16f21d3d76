// Reading the input through Assimp: triangulated, normals made where missing, large meshes split to
// the format's 16-bit counts; the FBX axis settings turned into one conversion matrix.
#include "tools/import/source_scene.h"

#include "tools/import/gltf_container.h"
#include "tools/import/gltf_samplers.h"

#include <assimp/postprocess.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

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

void Configure(Assimp::Importer& importer)
{
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, 65535);
    // Points and lines are not drawn; their meshes are removed.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

// Assimp's readers trust parts of some malformed files (Assimp 5.2 crashes on a glTF skin without
// inverse bind matrices), so a first read runs in a child process, its output discarded. True when it
// ended normally, whether or not it read the file; the parent's own read then gives the error text.
bool TrialReadEnds(const std::string& path)
{
    constexpr int kRead = 0, kRefused = 3;
    const pid_t pid = fork();
    if (pid < 0)
        return true; // no child: read without the guard
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        Assimp::Importer importer;
        Configure(importer);
        _exit(importer.ReadFile(path, kFlags) ? kRead : kRefused);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && (WEXITSTATUS(status) == kRead || WEXITSTATUS(status) == kRefused);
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
    if (std::filesystem::is_directory(path, ec))
    {
        error = path + ": a folder, not a model file";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, ec))
    {
        error = path + ": file not found";
        return false;
    }
    GLTF_CONTAINER container;
    if (!ReadGltfContainer(path, container, error))
        return false;
    out.path = path;
    out.folder = std::filesystem::path(path).parent_path().string();
    // Before Assimp, which reads the same accessors with fewer checks and vaguer lines.
    if (container.gltf && !ReadGltfCurves(container, out.folder, out.curves, error))
    {
        error = path + ": a damaged glTF: " + error;
        return false;
    }
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.bvh = ext == ".bvh";

    if (!TrialReadEnds(path))
    {
        error = path + ": cannot be read (the reader stopped on malformed data)";
        return false;
    }
    out.importer = std::make_unique<Assimp::Importer>();
    Configure(*out.importer);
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
    if (out.curves.size() != (container.gltf ? out.scene->mNumAnimations : 0))
    {
        error = path + ": holds " + std::to_string(out.curves.size()) + " animations, of which Assimp read " +
                std::to_string(out.scene->mNumAnimations);
        return false;
    }
    return true;
}

const aiNode* FindJointNode(const aiScene& scene, const char* name)
{
    const aiNode* first = nullptr;
    std::vector<const aiNode*> stack{scene.mRootNode};
    while (!stack.empty())
    {
        const aiNode* node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        if (std::strcmp(node->mName.C_Str(), name) == 0)
        {
            if (node->mNumMeshes == 0)
                return node;
            if (!first)
                first = node;
        }
        for (unsigned c = node->mNumChildren; c-- > 0;) // the first child is taken first
            stack.push_back(node->mChildren[c]);
    }
    return first;
}
