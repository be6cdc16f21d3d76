// Reading, planning the skeleton, building the model and clips, and writing them all at once.
#include "tools/import/import_job.h"

#include "core/text_format.h"
#include "tools/import/clip_build.h"
#include "tools/import/output_files.h"
#include "tools/import/source_checks.h"
#include "tools/import/stale_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stb_image_write.h>

namespace fs = std::filesystem;

namespace
{
// Turns one input file into a set of encoded output files and writes them only once the whole set
// is ready. RunImport takes the source through skeleton planning, model building and clip
// building, each step using the results of the one before, and stops with status 1 at the first
// step that fails. GatherFiles then encodes the results into an OUTPUT_SET, which pairs each
// file's bytes with its summary line. Only after the set is committed are leftovers of an earlier
// import removed and the summary printed. In list mode the run ends after the planning step, with
// the contents printed instead.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "xq2import: %s\n", message.c_str());
    return 1;
}

void AppendBytes(void* context, void* data, int size)
{
    // The image writer may call this several times for one picture, so each piece goes onto the
    // end of the vector that EncodeTGA passed as context.
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
}

// Uncompressed TGA (the texture reader takes no run-length packets), bottom row first.
bool EncodeTGA(const TEXTURE_IMAGE& image, std::vector<uint8_t>& bytes)
{
    // This is a global switch of stb_image_write, so it is set before each picture instead of
    // being trusted to still be off.
    stbi_write_tga_with_rle = 0;
    return stbi_write_tga_to_func(AppendBytes, &bytes, image.width, image.height, image.channels,
                                  image.pixels.data()) != 0;
}

size_t VertexCount(const MESH_RECORD& m)
{
    // BuildModel fills just one of the two arrays, the one that matches the mesh's kind; the other
    // stays empty.
    return m.kind == MESH_KIND::GEOM_SKINNED ? m.skinned_vertices.size() : m.vertices.size();
}

int List(const SOURCE_SCENE& source, const SKELETON_PLAN& plan)
{
    const aiScene* scene = source.scene;
    std::printf("%s\n", source.path.c_str());
    // For a BVH the scene's own meshes are passed over, because the import draws capsules built
    // from the skeleton plan in their place.
    const unsigned meshes = source.bvh ? 0 : scene->mNumMeshes;
    std::printf("meshes: %u%s\n", meshes, source.bvh ? " (a capsule body is made for the skeleton)" : "");
    for (unsigned m = 0; m < meshes; ++m)
    {
        const aiMesh* mesh = scene->mMeshes[m];
        std::printf("  %s: %u vertices, %u triangles, %u bones, %u morph targets\n", mesh->mName.C_Str(),
                    mesh->mNumVertices, mesh->mNumFaces, mesh->mNumBones, mesh->mNumAnimMeshes);
    }
    std::printf("bones: %d", plan.source_count);
    // The bracket appears only when planning changed the skeleton, so a plain count means that
    // nothing was dropped or merged.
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
// The files of one import with a summary line each, in the order they are printed.
struct OUTPUT_SET
{
    // The two members grow together in Add. Nothing reaches the disk from here; RunImport commits
    // the files later.
    OUTPUT_FILES files;
    std::vector<std::string> summary;
    void Add(const fs::path& path, std::vector<uint8_t> bytes, const std::string& line)
    {
        files.Add(path.string(), std::move(bytes));
        summary.push_back(path.string() + ": " + line);
    }
};

std::string ModelLine(const SKELETON_PLAN& plan, const BUILT_MODEL& model)
{
    size_t vertices = 0;
    for (const MESH_RECORD& m : model.model.meshes)
        vertices += VertexCount(m);
    std::string line =
        FormatText("%zu meshes, %zu vertices, %zu materials, %zu bones", model.model.meshes.size(), vertices,
                model.model.materials.size(), model.model.bones.size());
    if (plan.dropped || plan.merged)
        line +=
            FormatText(" (of %d: %d unused dropped, %d merged)", plan.source_count, plan.dropped, plan.merged);
    return line + FormatText(", scale %g", model.scale);
}

// Model, textures, clips (numbered in the source's order, which the clip list keeps for the
// viewer) and morph targets, encoded; false with error set when one does not fit its format.
bool GatherFiles(const fs::path& out, const std::string& base, const SKELETON_PLAN& plan,
                 const BUILT_MODEL& model, const std::vector<BUILT_CLIP>& clips, OUTPUT_SET& set,
                 std::string& error)
{
    CBinaryWriter writer;
    WriteModel(writer, model.model);
    set.Add(out / (base + ".xq2"), writer.Bytes(), ModelLine(plan, model));
    for (size_t i = 0; i < model.textures.size(); ++i)
    {
        // textures[i] belongs to materials[i] because BuildModel appends to both lists in the same
        // step; the summary line below relies on it.
        const TEXTURE_IMAGE& t = model.textures[i];
        std::vector<uint8_t> bytes;
        if (!EncodeTGA(t, bytes))
        {
            error = "cannot encode texture " + t.name;
            return false;
        }
        set.Add(out / "textury" / t.name, std::move(bytes),
                FormatText("texture of material %s, %d x %d %s", model.model.materials[i].name.c_str(), t.width,
                        t.height, t.channels == 4 ? "RGBA" : "RGB"));
    }
    std::string order;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const BUILT_CLIP& c = clips[i];
        CBinaryWriter clipBytes;
        // One clip that does not fit fails the whole import, so no run leaves a model with only
        // some of its clips.
        if (!WriteAnimation(clipBytes, c.clip))
        {
            error = "clip " + c.name + " does not fit the clip format";
            return false;
        }
        const std::string file = ClipFileName(base, c.name);
        // The list holds one file name per line, in the order of the clips, with a newline after
        // the last one too.
        order += file + "\n";
        set.Add(out / file, clipBytes.Bytes(),
                FormatText("clip %zu of %zu, %.3f s, %d frames, %zu bones; %s", i + 1, clips.size(), c.seconds,
                        c.clip.total_time, c.clip.bones.size(), TranslationNote(c).c_str()));
    }
    if (!clips.empty())
        set.Add(out / ClipListName(base), std::vector<uint8_t>(order.begin(), order.end()),
                FormatText("the %zu clips in the source's order (the viewer's keys 1-%zu)", clips.size(),
                        std::min<size_t>(clips.size(), 8)));
    if (model.has_morph)
    {
        CBinaryWriter morphBytes;
        if (!WriteMorphTargets(morphBytes, model.morph))
        {
            error = "the morph targets of " + model.morph_mesh + " do not fit the morph format";
            return false;
        }
        // The inner FormatText result is a temporary that lives until this whole statement ends,
        // so its c_str() is still valid while the outer call formats it.
        set.Add(out / (base + ".xq2morph"), morphBytes.Bytes(),
                FormatText("%zu targets of %s%s, %u vertices", model.morph.targets.size(),
                        model.morph_mesh.c_str(),
                        model.morph_candidates > 1
                            ? FormatText(" (of %d morphing meshes, the one whose targets move most)",
                                      model.morph_candidates)
                                  .c_str()
                            : "",
                        model.morph.vertex_count));
    }
    return true;
}
} // namespace

int RunImport(const IMPORT_OPTIONS& options)
{
    SOURCE_SCENE source;
    std::string error;
    if (!ReadSource(options.input, source, error))
        return Fail(error);
    SKELETON_PLAN plan;
    // A failed plan is not reported at once, because list mode still prints what the file holds
    // before it returns the error.
    const bool planned = PlanSkeleton(source, plan, error);
    if (options.list)
    {
        List(source, plan);
        return planned ? 0 : Fail(error);
    }
    if (!planned)
        return Fail(error);
    // This comes after the list branch, so a file whose numbers are refused here can still be
    // listed.
    if (!CheckSourceNumbers(source, error))
        return Fail(options.input + ": " + error);

    // All output names start from the input's file name without folder and extension:
    // "in/walk.fbx" gives the stem "walk".
    const std::string base = SafeName(std::filesystem::path(options.input).stem().string(), "model");
    BUILT_MODEL model;
    if (!BuildModel(source, plan, base, options.height, model, error))
        return Fail(options.input + ": " + error);
    // The list starts with the model's warnings and is then handed to BuildClips, so warnings
    // about the mesh are printed first.
    std::vector<std::string> warnings = model.warnings;
    // Clips are built after the model because BuildModel fills in the scale, the shift and the
    // bind pose that the model carries.
    const std::vector<BUILT_CLIP> clips = BuildClips(source, plan, model, warnings);
    // A mesh without clips is enough, and so are clips without a mesh; only an input that yields
    // neither is refused.
    if (model.model.meshes.empty() && clips.empty())
        return Fail(options.input + ": nothing to write (no mesh and no clip that moves a bone)");

    std::string problem;
    // The model is checked while it exists only in memory, so a failure here leaves the output
    // folder as it was.
    if (!ValidateModel(model.model, &problem))
        return Fail(options.input + ": " + problem);

    OUTPUT_SET set;
    if (!GatherFiles(fs::path(options.out_dir), base, plan, model, clips, set, error))
        return Fail(error);
    // Warnings go out before the commit, so they are seen even when writing the files fails.
    if (!options.quiet)
        for (const std::string& w : warnings)
            std::fprintf(stderr, "xq2import: warning: %s\n", w.c_str());
    if (!set.files.Commit(error))
        return Fail(error);
    // Leftovers are looked up only after a successful commit, so a failed write does not also cost
    // the user the earlier import's files. The paths just written are passed along to tell them
    // from the old ones.
    for (const std::string& stale : StaleFiles(options.out_dir, base, set.files.Paths()))
    {
        std::error_code ec;
        // With the error_code form a failed removal does not throw; it becomes a warning and the
        // exit status stays 0, since the new files are already in place.
        if (fs::remove(stale, ec))
            set.summary.push_back("removed " + stale + " (an earlier import's, not written this time)");
        else if (!options.quiet)
            std::fprintf(stderr, "xq2import: warning: cannot remove %s, left by an earlier import: %s\n",
                         stale.c_str(), ec.message().c_str());
    }
    // The summary is printed last so that it can include the removals, and it is reached only when
    // the files were written.
    if (!options.quiet)
        for (const std::string& line : set.summary)
            std::printf("%s\n", line.c_str());
    return 0;
}
