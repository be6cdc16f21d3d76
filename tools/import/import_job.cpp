// Reading, planning the skeleton, building the model and clips, and writing them all at once.
#include "tools/import/import_job.h"

#include "tools/import/clip_build.h"
#include "tools/import/output_files.h"
#include "tools/import/source_checks.h"
#include "tools/import/stale_files.h"

#include <cstdio>
#include <filesystem>
#include <stb_image_write.h>

namespace
{
int Fail(const std::string& message)
{
    std::fprintf(stderr, "xq2import: %s\n", message.c_str());
    return 1;
}

void AppendBytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
}

// Uncompressed TGA (the texture reader takes no run-length packets), bottom row first.
bool EncodeTGA(const TEXTURE_IMAGE& image, std::vector<uint8_t>& bytes)
{
    stbi_write_tga_with_rle = 0;
    return stbi_write_tga_to_func(AppendBytes, &bytes, image.width, image.height, image.channels,
                                  image.pixels.data()) != 0;
}

size_t VertexCount(const MESH_RECORD& m)
{
    return m.kind == MESH_KIND::GEOM_SKINNED ? m.skinned_vertices.size() : m.vertices.size();
}

int List(const SOURCE_SCENE& source, const SKELETON_PLAN& plan)
{
    const aiScene* scene = source.scene;
    std::printf("%s\n", source.path.c_str());
    const unsigned meshes = source.bvh ? 0 : scene->mNumMeshes;
    std::printf("meshes: %u%s\n", meshes, source.bvh ? " (a capsule body is made for the skeleton)" : "");
    for (unsigned m = 0; m < meshes; ++m)
    {
        const aiMesh* mesh = scene->mMeshes[m];
        std::printf("  %s: %u vertices, %u triangles, %u bones, %u morph targets\n", mesh->mName.C_Str(),
                    mesh->mNumVertices, mesh->mNumFaces, mesh->mNumBones, mesh->mNumAnimMeshes);
    }
    std::printf("bones: %d", plan.source_count);
    if (plan.dropped || plan.merged)
        std::printf(" (%zu kept: %d unused dropped, %d merged)", plan.bones.size(), plan.dropped,
                    plan.merged);
    std::printf("\n");
    for (const PLAN_BONE& b : plan.bones)
        std::printf("  %s%s\n", b.node->mName.C_Str(), b.parent < 0 ? " (root)" : "");
    std::printf("animations: %u\n", scene->mNumAnimations);
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
    {
        const aiAnimation* anim = scene->mAnimations[a];
        std::printf("  %s: %.3f s, %u channels, %u morph channels\n",
                    SafeName(anim->mName.C_Str(), "clip" + std::to_string(a)).c_str(), AnimationSeconds(anim),
                    anim->mNumChannels, anim->mNumMorphMeshChannels);
    }
    return 0;
}
} // namespace

int RunImport(const IMPORT_OPTIONS& options)
{
    SOURCE_SCENE source;
    std::string error;
    if (!ReadSource(options.input, source, error))
        return Fail(error);
    SKELETON_PLAN plan;
    const bool planned = PlanSkeleton(source, plan, error);
    if (options.list)
    {
        List(source, plan);
        return planned ? 0 : Fail(error);
    }
    if (!planned)
        return Fail(error);
    if (!CheckSourceNumbers(source, error))
        return Fail(options.input + ": " + error);

    const std::string base = SafeName(std::filesystem::path(options.input).stem().string(), "model");
    BUILT_MODEL model;
    if (!BuildModel(source, plan, base, options.height, model, error))
        return Fail(options.input + ": " + error);
    std::vector<std::string> warnings = model.warnings;
    const std::vector<BUILT_CLIP> clips = BuildClips(source, plan, model, warnings);
    if (model.model.meshes.empty() && clips.empty())
        return Fail(options.input + ": nothing to write (no mesh and no clip that moves a bone)");

    std::string problem;
    if (!ValidateModel(model.model, &problem))
        return Fail(options.input + ": " + problem);

    namespace fs = std::filesystem;
    const fs::path out(options.out_dir);
    OUTPUT_FILES files;
    CBinaryWriter writer;
    WriteModel(writer, model.model);
    files.Add((out / (base + ".xq2")).string(), writer.Bytes());
    for (const TEXTURE_IMAGE& t : model.textures)
    {
        std::vector<uint8_t> bytes;
        if (!EncodeTGA(t, bytes))
            return Fail("cannot encode texture " + t.name);
        files.Add((out / "textury" / t.name).string(), std::move(bytes));
    }
    for (const BUILT_CLIP& c : clips)
    {
        CBinaryWriter clipBytes;
        if (!WriteAnimation(clipBytes, c.clip))
            return Fail("clip " + c.name + " does not fit the clip format");
        files.Add((out / (base + "_" + c.name + ".xqa")).string(), clipBytes.Bytes());
    }
    if (model.has_morph)
    {
        CBinaryWriter morphBytes;
        if (!WriteMorphTargets(morphBytes, model.morph))
            return Fail("the morph targets of " + model.morph_mesh + " do not fit the morph format");
        files.Add((out / (base + ".xq2morph")).string(), morphBytes.Bytes());
    }
    for (const std::string& w : warnings)
        std::fprintf(stderr, "xq2import: warning: %s\n", w.c_str());
    if (!files.Commit(error))
        return Fail(error);
    std::vector<std::string> removed;
    for (const std::string& stale : StaleFiles(out.string(), base, files.Paths()))
    {
        std::error_code ec;
        if (fs::remove(stale, ec))
            removed.push_back(stale);
        else
            std::fprintf(stderr, "xq2import: warning: cannot remove %s, left by an earlier import: %s\n",
                         stale.c_str(), ec.message().c_str());
    }

    size_t vertices = 0;
    for (const MESH_RECORD& m : model.model.meshes)
        vertices += VertexCount(m);
    std::printf("%s: %zu meshes, %zu vertices, %zu materials, %zu bones",
                (out / (base + ".xq2")).string().c_str(), model.model.meshes.size(), vertices,
                model.model.materials.size(), model.model.bones.size());
    if (plan.dropped || plan.merged)
        std::printf(" (of %d: %d unused dropped, %d merged)", plan.source_count, plan.dropped, plan.merged);
    std::printf(", scale %g\n", model.scale);
    for (const BUILT_CLIP& c : clips)
        std::printf("%s: %.3f s, %d frames, %zu bones\n",
                    (out / (base + "_" + c.name + ".xqa")).string().c_str(), c.seconds, c.clip.total_time,
                    c.clip.bones.size());
    if (model.has_morph)
        std::printf("%s: %zu targets of %s, %u vertices\n", (out / (base + ".xq2morph")).string().c_str(),
                    model.morph.targets.size(), model.morph_mesh.c_str(), model.morph.vertex_count);
    for (const std::string& r : removed)
        std::printf("removed %s (an earlier import's, not written this time)\n", r.c_str());
    return 0;
}
