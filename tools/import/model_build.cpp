// From the source's mesh instances (or the capsule body) to the model record: positions in model
// space, scaled and stood on the ground; influences cut to four and renormalised; materials with
// their pictures; morph targets of the morphing mesh whose targets move most; bone records of the plan.
#include "tools/import/built_model.h"

#include "assets/mesh_factory.h"
#include "core/byte_hash.h"
#include "tools/import/material_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Builds the model record from the source by first gathering placed meshes as INSTANCE values and
// then converting them together. BuildModel collects the instances, moves the morphing mesh to the
// front, and measures all vertices to find one scale and one shift. Materials, vertices, morph
// offsets and bones are then written with those same values, so mesh and skeleton stay aligned.
// Positions stay in unscaled double precision until the records are filled. Warnings, scale, shift
// and bind pose are left in the BUILT_MODEL for the steps that follow.
constexpr int kMaxInfluences = 4;
constexpr double kMinWeight = 1.0 / 256.0; // smaller influences are dropped before renormalising
constexpr double kFlatShare = 0.01;        // a model less tall than this share of its longest side is flat

struct VERTEX
{
    // Already in model axes but neither scaled nor shifted; BuildModel applies both when it fills
    // the mesh records.
    DVEC position;
    double u = 0.0, v = 0.0;
    // Holds one to four entries once the instance is collected, never none, because Normalised
    // supplies a fallback.
    std::vector<SKIN_INFLUENCE> influences;
};

// One placement of a mesh by a node: a mesh that two nodes refer to gives two instances, each with
// its own vertices.
struct INSTANCE
{
    std::string name;
    // First the index of the source's material; BuildModel's material loop replaces it with the
    // index into the model's own list.
    unsigned material = 0;
    std::vector<VERTEX> vertices;
    std::vector<TRIANGLE> triangles;
    const aiMesh* mesh = nullptr; // not owned; null for the capsule body
    DMAT world;                   // source mesh space to model space, before scaling
};

bool FitsName(const std::string& what, const std::string& name, std::string& error)
{
    // The length is counted in bytes, so a letter that takes two bytes in UTF-8 counts twice; a
    // name of exactly the limit passes.
    if (name.size() <= BUILT_MODEL::kMaxName)
        return true;
    error = what + " name \"" + name + "\" is " + std::to_string(name.size()) +
            " bytes long; the model file keeps " + std::to_string(BUILT_MODEL::kMaxName);
    return false;
}

// Four strongest influences, weights summing to 1; a vertex with none goes to fallback in full.
std::vector<SKIN_INFLUENCE> Normalised(std::vector<SKIN_INFLUENCE> in, int fallback)
{
    std::vector<SKIN_INFLUENCE> merged;
    // Several source bones can lead to the same bone of the plan, so their weights are added up
    // first. Weights 0.3 on bone 2, 0.4 on bone 5 and 0.3 on bone 2 become 0.6 and 0.4; without
    // this, bone 2 would take two of the four places.
    for (const SKIN_INFLUENCE& i : in)
    {
        auto at = std::find_if(merged.begin(), merged.end(),
                               [&](const SKIN_INFLUENCE& m) { return m.bone == i.bone; });
        if (at == merged.end())
            merged.push_back(i);
        else
            at->weight += i.weight;
    }
    // Sorting by weight makes the cut below drop the weakest. Equal weights are ordered by bone
    // index, so which of them survives does not depend on the order in the source.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const SKIN_INFLUENCE& a, const SKIN_INFLUENCE& b)
                     { return a.weight != b.weight ? a.weight > b.weight : a.bone < b.bone; });
    if (merged.size() > kMaxInfluences)
        merged.resize(kMaxInfluences);
    // The first pass makes the weights sum to 1 and drops the tiny ones; the second shares out
    // what they held. From 0.8, 0.198 and 0.002 the last falls below 1/256 (about 0.0039) and
    // goes, and the others become about 0.8016 and 0.1984.
    for (int pass = 0; pass < 2; ++pass)
    {
        double sum = 0.0;
        for (const SKIN_INFLUENCE& i : merged)
            sum += i.weight;
        // An empty list also ends here with a sum of 0, which avoids a division by zero and leads
        // to the fallback bone.
        if (sum <= 0.0)
        {
            merged.clear();
            break;
        }
        for (SKIN_INFLUENCE& i : merged)
            i.weight = static_cast<float>(i.weight / sum);
        merged.erase(std::remove_if(merged.begin(), merged.end(),
                                    [](const SKIN_INFLUENCE& i) { return i.weight < kMinWeight; }),
                     merged.end());
    }
    if (merged.empty())
        return {SKIN_INFLUENCE{fallback, 1.0f}};
    if (merged.size() == 1)
        merged[0].weight = 1.0f;
    return merged;
}

// A mesh name the reader takes as a drawable mesh: the names of physics nodes and collision shapes
// get a prefix.
std::string DrawableName(const std::string& name)
{
    return MeshKindForName(name.c_str(), false) == MESH_KIND::GEOM ? name : "m_" + name;
}

// Walks the node tree depth first, a node's own meshes before those of its children. The resulting
// order decides the order of meshes and materials in the model, apart from the morphing mesh that
// BuildModel moves to the front.
void CollectInstances(const SOURCE_SCENE& source, const SKELETON_PLAN& plan, const aiNode* node,
                      std::vector<INSTANCE>& out)
{
    const aiScene* scene = source.scene;
    // The axis conversion stands on the left, so it is applied last, after the node's whole chain
    // of transforms.
    const DMAT world = source.axes * NodeGlobal(node);
    for (unsigned k = 0; k < node->mNumMeshes; ++k)
    {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[k]];
        // A mesh that mixes triangles with points or lines passes this test; its other faces are
        // skipped in the face loop below.
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh->mNumVertices == 0)
            continue;
        INSTANCE inst;
        // The mesh's name is preferred, then the node's; if both are empty a number is used, so
        // the third instance collected becomes "mesh2".
        inst.name = mesh->mName.length ? mesh->mName.C_Str() : node->mName.C_Str();
        if (inst.name.empty())
            inst.name = "mesh" + std::to_string(out.size());
        inst.material = mesh->mMaterialIndex;
        inst.mesh = mesh;
        inst.world = world;
        inst.vertices.resize(mesh->mNumVertices);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            VERTEX& vx = inst.vertices[v];
            vx.position = world * ToDouble(mesh->mVertices[v]);
            if (mesh->HasTextureCoords(0))
            {
                vx.u = mesh->mTextureCoords[0][v].x;
                vx.v = mesh->mTextureCoords[0][v].y;
            }
        }
        // Assimp stores weights per bone, while the model needs them per vertex, so they are
        // turned round here.
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* bone = mesh->mBones[b];
            const int index = plan.BoneOfNode(FindJointNode(*scene, bone->mName.C_Str()));
            // Weights of a bone that the plan does not hold are left out, and Normalised scales up
            // the rest: a vertex with 0.5 on such a bone and 0.5 on a kept one ends with 1 on the
            // kept one.
            if (index < 0)
                continue;
            for (unsigned w = 0; w < bone->mNumWeights; ++w)
            {
                const aiVertexWeight& vw = bone->mWeights[w];
                // The vertex number comes from the file and is used as an index, so it is checked
                // first; weights that are zero, negative or not a number are skipped.
                if (vw.mVertexId < mesh->mNumVertices && vw.mWeight > 0.0f)
                    inst.vertices[vw.mVertexId].influences.push_back(SKIN_INFLUENCE{index, vw.mWeight});
            }
        }
        // A mesh without weights should follow the node it hangs on, so that node's bone is the
        // fallback. If the node has no bone, BoneOfNode is negative and max turns it into bone 0.
        const int fallback = std::max(plan.BoneOfNode(node), 0);
        for (VERTEX& vx : inst.vertices)
            vx.influences = Normalised(std::move(vx.influences), fallback);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            TRIANGLE t;
            bool inside = true;
            for (int c = 0; c < 3; ++c)
            {
                // The test uses the full index, before it is narrowed to 16 bits: in a mesh of 100
                // vertices an index of 65536 would narrow to 0 and look valid. A triangle with one
                // bad corner is dropped whole.
                inside = inside && face.mIndices[c] < mesh->mNumVertices;
                t.index[c] = static_cast<uint16_t>(face.mIndices[c]);
            }
            if (inside)
                inst.triangles.push_back(t);
        }
        out.push_back(std::move(inst));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        CollectInstances(source, plan, node->mChildren[c], out);
}

// The body's mesh pointer stays null, and later steps recognise it by that: it is passed over when
// morphs are looked for and gets a plain coloured material of its own.
INSTANCE CapsuleInstance(const SOURCE_SCENE& source, const SKELETON_PLAN& plan)
{
    const CAPSULE_MESH capsules = BuildCapsules(source, plan);
    INSTANCE inst;
    inst.name = "body";
    inst.vertices.resize(capsules.positions.size());
    for (size_t i = 0; i < capsules.positions.size(); ++i)
    {
        inst.vertices[i].position = capsules.positions[i];
        // Each capsule vertex belongs to one bone in full, so there is nothing for Normalised to
        // do.
        inst.vertices[i].influences = {SKIN_INFLUENCE{capsules.bone[i], 1.0f}};
    }
    inst.triangles = capsules.triangles;
    return inst;
}

// A model of no size, or one whose scale to the asked height is far from any unit a file is written
// in, comes from damaged data (a few flipped bytes turn a coordinate into 1e38).
bool CheckScale(double longest, double extent, double height, double scale, std::string& error)
{
    char text[200];
    // Written as a negated comparison so that a size that is not a number is refused as well.
    if (!(longest > 0.0))
    {
        error = "the model's bounding box has no size (every vertex at one point)";
        return false;
    }
    // A scale that is not a number fails both comparisons and falls through to the error.
    if (scale >= BUILT_MODEL::kMinScale && scale <= BUILT_MODEL::kMaxScale)
        return true;
    std::snprintf(
        text, sizeof text,
        "the model is %g source units tall; to stand %g units tall it takes a scale of %g, outside %g..%g "
        "(damaged data?)",
        extent, height, scale, BUILT_MODEL::kMinScale, BUILT_MODEL::kMaxScale);
    error = text;
    return false;
}

// The linear part of a mesh instance's placement (offsets are moved by it, not shifted).
DMAT Linear(const INSTANCE& inst)
{
    DMAT linear = inst.world;
    // These three hold the translation. A morph offset is the difference of two points, so
    // translation must not touch it; left in, it would be added to each offset.
    linear.a4 = linear.b4 = linear.c4 = 0.0;
    return linear;
}

// The mesh pointer must not be null. BuildModel calls this only for the first instance, after
// ChooseMorphMesh has picked it.
void AddMorphTargets(const INSTANCE& inst, double scale, BUILT_MODEL& out)
{
    const aiMesh* mesh = inst.mesh;
    const unsigned count = std::min<unsigned>(mesh->mNumAnimMeshes, BUILT_MODEL::kMaxMorphTargets);
    if (mesh->mNumAnimMeshes > count)
        out.warnings.push_back("mesh " + inst.name + ": " + std::to_string(mesh->mNumAnimMeshes) +
                               " morph targets, the first " + std::to_string(count) + " kept");
    const DMAT linear = Linear(inst);
    out.morph.vertex_count = static_cast<uint16_t>(mesh->mNumVertices);
    for (unsigned t = 0; t < count; ++t)
    {
        const aiAnimMesh* target = mesh->mAnimMeshes[t];
        std::vector<DVEC> offsets(mesh->mNumVertices);
        double largest = 0.0;
        // A target without positions, or with another vertex count, is still stored with zero
        // offsets, so the targets after it keep their numbers.
        if (target->mVertices && target->mNumVertices == mesh->mNumVertices)
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            {
                // Assimp gives a target as full positions, not offsets, so the base position is
                // subtracted. The result is turned and scaled like the mesh but not shifted, since
                // the base vertex already carries the shift.
                offsets[v] =
                    (linear * (ToDouble(target->mVertices[v]) - ToDouble(mesh->mVertices[v]))) * scale;
                largest = std::max(largest, offsets[v].Length());
            }
        std::vector<vec4> elements(mesh->mNumVertices);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            const DVEC& o = offsets[v];
            // The fourth component is the offset's length as a share of the target's largest:
            // lengths 2 and 4 give 0.5 and 1. A target that moves nothing gets 0 instead of a
            // division by zero.
            elements[v] = vec4(static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z),
                               largest > 0.0 ? static_cast<float>(o.Length() / largest) : 0.0f);
        }
        out.morph.targets.push_back(std::move(elements));
    }
    out.has_morph = count > 0;
    out.morph_mesh = inst.name;
}

// Sum over the kept targets and vertices of how far a target moves a vertex (model units before
// scaling); 0 for a mesh whose targets change nothing.
double MorphDisplacement(const INSTANCE& inst)
{
    const aiMesh* mesh = inst.mesh;
    const DMAT linear = Linear(inst);
    // Counts the same targets that AddMorphTargets would keep, so targets beyond the limit cannot
    // win the choice for a mesh.
    const unsigned count = std::min<unsigned>(mesh->mNumAnimMeshes, BUILT_MODEL::kMaxMorphTargets);
    double total = 0.0;
    for (unsigned t = 0; t < count; ++t)
    {
        const aiAnimMesh* target = mesh->mAnimMeshes[t];
        if (target->mVertices && target->mNumVertices == mesh->mNumVertices)
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
                total += (linear * (ToDouble(target->mVertices[v]) - ToDouble(mesh->mVertices[v]))).Length();
    }
    return total;
}

// Returns -1, the same answer as ChooseMorphMesh gives for no mesh, so BuildModel neither reorders
// the instances nor writes targets.
int NoMorphsOnSkins(const std::vector<INSTANCE>& instances, BUILT_MODEL& out)
{
    for (const INSTANCE& inst : instances)
        if (inst.mesh && inst.mesh->mNumAnimMeshes > 0)
            out.warnings.push_back("mesh " + inst.name + ": morph targets of a skinned model are not kept");
    return -1;
}

// The morphing mesh whose targets move its vertices the most in total (the first of equals), or -1
// when there is none or no target moves anything; a warning for each mesh left out.
int ChooseMorphMesh(const std::vector<INSTANCE>& instances, BUILT_MODEL& out)
{
    std::vector<std::pair<size_t, double>> candidates; // instance, displacement
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i].mesh && instances[i].mesh->mNumAnimMeshes > 0)
            candidates.emplace_back(i, MorphDisplacement(instances[i]));
    if (candidates.empty())
        return -1;
    const auto best = std::max_element(candidates.begin(), candidates.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // Counts each mesh that has targets, even one whose targets move nothing; the import's summary
    // uses the number to say that a choice was made.
    out.morph_candidates = static_cast<int>(candidates.size());
    if (!(best->second > 0.0))
    {
        out.warnings.push_back("morph targets move no vertex in any mesh; no morph file written");
        return -1;
    }
    const std::string chosen = instances[best->first].name;
    for (const auto& c : candidates)
        if (c.first != best->first)
            out.warnings.push_back(
                "mesh " + instances[c.first].name + ": morph targets not kept (" +
                (c.second > 0.0 ? "they move less than those of " + chosen : "they move no vertex") +
                "; one mesh keeps its targets)");
    // The index is valid only for the present order of the instances, so the caller must use it
    // before it moves any of them.
    return static_cast<int>(best->first);
}

// Parents must come before their children in the plan: a child's local values are worked out from
// the parent's entries in the two world arrays, which are filled as the loop goes on.
void AddBones(const SKELETON_PLAN& plan, double scale, const DVEC& shift, BUILT_MODEL& out)
{
    std::vector<DQUAT> worldRotation(plan.bones.size());
    std::vector<DVEC> worldPosition(plan.bones.size());
    for (size_t i = 0; i < plan.bones.size(); ++i)
    {
        const PLAN_BONE& b = plan.bones[i];
        worldRotation[i] = RotationOf(b.world);
        // Scaled and shifted exactly like the vertices, otherwise the skeleton would not lie
        // inside the mesh. For a child the shift cancels in the subtraction below, so only root
        // bones carry it.
        worldPosition[i] = TranslationOf(b.world) * scale + shift;
        BONE_RECORD record;
        record.name = b.node->mName.C_Str();
        record.parent = b.parent;
        DQUAT local = worldRotation[i];
        DVEC position = worldPosition[i];
        if (b.parent >= 0)
        {
            const size_t p = static_cast<size_t>(b.parent);
            // The conjugate of a unit quaternion is its inverse, and it takes world values into
            // the parent's frame. With the parent at (0, 10, 0) turned 90 degrees about z and the
            // child at (0, 15, 0), the difference (0, 5, 0) becomes the local position (5, 0, 0).
            DQUAT inverse = Conjugate(worldRotation[p]);
            local = inverse * worldRotation[i];
            position = inverse.Rotate(worldPosition[i] - worldPosition[p]);
        }
        local.Normalize();
        // These lists share the index of the bone records and keep the bind pose in double
        // precision, before the rounding to float below.
        out.bind_local.push_back(local);
        out.bind_position.push_back(position);
        record.position = vec(static_cast<float>(position.x), static_cast<float>(position.y),
                              static_cast<float>(position.z));
        record.rotation = vec4(static_cast<float>(local.x), static_cast<float>(local.y),
                               static_cast<float>(local.z), static_cast<float>(local.w));
        out.model.bones.push_back(record);
    }
}
} // namespace

// Expects an empty BUILT_MODEL, because records are appended and textures are numbered from the
// list's size. On failure it may be left partly filled and is not to be used.
bool BuildModel(const SOURCE_SCENE& source, const SKELETON_PLAN& plan, const std::string& baseName,
                double height, BUILT_MODEL& out, std::string& error)
{
    const aiScene* scene = source.scene;
    const bool skinned = !plan.bones.empty();
    std::vector<INSTANCE> instances;
    if (source.bvh)
        instances.push_back(CapsuleInstance(source, plan));
    else
        CollectInstances(source, plan, scene->mRootNode, instances);

    // The morphing mesh whose targets move most goes first: the morph file belongs to the model's
    // first mesh.
    const int morphInstance = skinned ? NoMorphsOnSkins(instances, out) : ChooseMorphMesh(instances, out);
    // Moves the chosen instance to the front and keeps the order of the others: A, B, C with index
    // 2 becomes C, A, B. From here on only the sign of morphInstance has a meaning.
    if (morphInstance > 0)
        std::rotate(instances.begin(), instances.begin() + morphInstance,
                    instances.begin() + morphInstance + 1);

    // Bounds of the bind pose: the scale to the asked height, the shift onto the ground.
    DVEC low, high;
    // Stays true when no instance has a vertex; the checks on size are then skipped, so an input
    // with only bones and clips can go on.
    bool first = true;
    for (const INSTANCE& inst : instances)
        for (const VERTEX& v : inst.vertices)
        {
            low = first ? v.position
                        : DVEC(std::min(low.x, v.position.x), std::min(low.y, v.position.y),
                               std::min(low.z, v.position.z));
            high = first ? v.position
                         : DVEC(std::max(high.x, v.position.x), std::max(high.y, v.position.y),
                                std::max(high.z, v.position.z));
            first = false;
        }
    // Checked before anything is derived from the bounds, as one bad value would spread through
    // scale and shift into each position.
    if (!first && !(std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(low.z) &&
                    std::isfinite(high.x) && std::isfinite(high.y) && std::isfinite(high.z)))
    {
        error = "vertex positions that are not finite numbers";
        return false;
    }
    for (const PLAN_BONE& b : plan.bones)
    {
        const DVEC p = TranslationOf(b.world);
        const DQUAT q = RotationOf(b.world);
        // A single infinity or NaN among the seven numbers makes the sum non-finite, so one test
        // covers them all.
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w))
        {
            error = std::string("bone ") + b.node->mName.C_Str() + " has a bind pose that is not finite";
            return false;
        }
    }
    // Height is the y extent; a flat model lying in the ground plane is measured along its longest side.
    const double longest = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // A model 200 by 1 by 100 has a y extent below 1% of 200, so it is measured by its 200 and a
    // height of 180 gives scale 0.9. With a y extent of 50 the scale would be 180 / 50 = 3.6.
    const double extent = high.y - low.y >= kFlatShare * longest ? high.y - low.y : longest;
    out.scale = extent > 0.0 ? height / extent : 1.0;
    if (!first && !CheckScale(longest, extent, height, out.scale, error))
        return false;
    // Centres the model on x and z and puts its lowest point at y = 0, in units after scaling. For
    // y from -1 to 1, x from 2 to 4 and scale 90 the shift is 90 in y and -270 in x, so y runs
    // from 0 to 180 and x from -90 to 90.
    const DVEC shift(-(low.x + high.x) * 0.5 * out.scale, -low.y * out.scale,
                     -(low.z + high.z) * 0.5 * out.scale);
    out.shift = shift;
    out.height = height;

    // Materials: one per source material a mesh uses (the capsule body has its own), in first use.
    std::vector<int> materialOf(scene->mNumMaterials, -1);
    for (INSTANCE& inst : instances)
    {
        if (!FitsName("mesh", inst.name, error))
            return false;
        const bool body = inst.mesh == nullptr;
        // The capsule body has no source material, so it gets a fresh entry of -1. Adding an entry
        // can move the list's storage, so the reference is taken anew for each instance and not
        // kept.
        int& slot = body || inst.material >= scene->mNumMaterials ? materialOf.emplace_back(-1)
                                                                  : materialOf[inst.material];
        // -1 means that the material has not been built yet. Instances using source materials 4, 1
        // and 4 get slots 0, 1 and 0, and the picture of material 4 is made once.
        if (slot < 0)
        {
            TEXTURE_IMAGE picture;
            MATERIAL_RECORD record;
            if (body)
            {
                picture = SolidPicture(0.85, 0.8, 0.7);
                record.name = "body";
            }
            else
            {
                const aiMaterial* material = scene->mMaterials[inst.material];
                std::string warning;
                MaterialPicture(source, material, picture, warning);
                if (!warning.empty())
                    out.warnings.push_back(warning);
                record.name = material->GetName().C_Str();
                if (record.name.empty())
                    record.name = "material" + std::to_string(inst.material);
            }
            if (!FitsName("material", record.name, error))
                return false;
            // The texture's number equals the material's slot, because both lists grow by one
            // here; code that pairs them by index depends on this.
            picture.name = TextureName(baseName, out.textures.size());
            record.texture = picture.name;
            out.textures.push_back(std::move(picture));
            slot = static_cast<int>(out.model.materials.size());
            out.model.materials.push_back(record);
        }
        inst.material = static_cast<unsigned>(slot);
    }

    for (size_t i = 0; i < instances.size(); ++i)
    {
        const INSTANCE& inst = instances[i];
        MESH_RECORD mesh;
        // The prefix goes only into the written record; warnings and the morph summary keep the
        // name from the source.
        mesh.name = DrawableName(inst.name);
        mesh.material = static_cast<uint16_t>(inst.material);
        // One bone in the plan makes each mesh skinned, including those without weights, whose
        // vertices carry the fallback influence.
        mesh.kind = skinned ? MESH_KIND::GEOM_SKINNED : MESH_KIND::GEOM;
        mesh.triangles = inst.triangles;
        for (const VERTEX& v : inst.vertices)
        {
            // The shift is already in scaled units, so the scale has to be applied first.
            const DVEC p = v.position * out.scale + shift;
            const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
            const float u = static_cast<float>(v.u), t = static_cast<float>(v.v);
            if (skinned)
                mesh.skinned_vertices.push_back(SKINNED_VERTEX_RECORD{x, y, z, u, t, v.influences});
            else
                mesh.vertices.push_back(VERTEX_POS_UV{x, y, z, u, t});
        }
        out.model.meshes.push_back(std::move(mesh));
        // Morph offsets are stored by vertex number. They match the mesh because its vertices were
        // copied one for one, in the source's order.
        if (static_cast<int>(i) == 0 && morphInstance >= 0)
            AddMorphTargets(inst, out.scale, out);
    }

    for (const PLAN_BONE& b : plan.bones)
        if (!FitsName("bone", b.node->mName.C_Str(), error))
            return false;
    AddBones(plan, out.scale, shift, out);
    return true;
}

// The hash form's '-' is never in a base name, which keeps the two forms apart.
std::string TextureName(const std::string& baseName, size_t index)
{
    // The number has at least two digits: index 3 gives "_03.tga", index 100 gives "_100.tga".
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%02zu.tga", index);
    const size_t suffixLength = std::string(suffix).size();
    if (baseName.size() + suffixLength <= BUILT_MODEL::kMaxTextureName)
        return baseName + suffix;
    char tag[16];
    // The tag is a dash and six hex digits taken from the hash of the whole base name, so long
    // names that differ only in the part cut off still get different tags in all but rare cases.
    std::snprintf(tag, sizeof tag, "-%06llx",
                  static_cast<unsigned long long>(HashBytes(baseName.data(), baseName.size()) & 0xffffffu));
    // What is left for the base name once tag and suffix are counted: for index 3 both are 7 bytes
    // long, so the base keeps the limit less 14 and the result is exactly as long as allowed.
    const size_t room = BUILT_MODEL::kMaxTextureName - suffixLength - std::string(tag).size();
    return baseName.substr(0, room) + tag + suffix;
}
