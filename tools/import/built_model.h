// BUILT_MODEL: everything the importer writes, in memory: the model record, its textures, the morph
// targets, the bind rotations the clips are expressed against, and the warnings for stderr.
#pragma once

#include "tools/import/skeleton_plan.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/morph_writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct TEXTURE_IMAGE
{
    std::string name; // file name in textury/, at most 22 bytes, unique within the import
    int width = 0, height = 0;
    int channels = 3;            // 3: RGB, 4: RGBA
    std::vector<uint8_t> pixels; // top row first, as stb_image_write takes them
};

struct BUILT_MODEL
{
    static constexpr size_t kMaxName = 63;        // bytes the model file keeps of a name
    static constexpr size_t kMaxTextureName = 22; // bytes of a material's texture name
    static constexpr int kMaxMorphTargets = 20;   // weights the morph program receives
    // Source units to model units: a scale outside this range is taken for damaged data.
    static constexpr double kMinScale = 1e-4;
    static constexpr double kMaxScale = 1e4;

    MODEL_RECORD model;
    std::vector<TEXTURE_IMAGE> textures;
    bool has_morph = false;
    MORPH_TARGETS_RECORD morph; // for the model's first mesh
    std::string morph_mesh;     // the source mesh the targets came from
    int morph_candidates = 0;   // meshes with morph targets: the one whose targets move most is kept
    std::vector<DQUAT>
        bind_local; // per bone: its bind rotation relative to its parent (model space for roots)
    std::vector<DVEC> bind_position; // per bone: its bind translation in its parent's frame, model units
    double scale = 1.0;              // source units to model units
    DVEC shift;                      // model units added after scaling: onto the ground, centred
    double height = 0.0;             // model units the result stands tall
    std::vector<std::string> warnings;
};

// Meshes, materials, textures, morph targets and bones for the plan, scaled to height units tall,
// standing on y = 0 and centred on the y axis. False with error set for names that do not fit, a
// bounding box of no size, a scale outside kMinScale..kMaxScale or bind poses that are not finite.
bool BuildModel(const SOURCE_SCENE& source, const SKELETON_PLAN& plan, const std::string& baseName,
                double height, BUILT_MODEL& out, std::string& error);

// The file name in textury/ of a model's index-th picture: the base name, the number and ".tga" when
// that fits in kMaxTextureName bytes; else the base name's first letters, '-' and six hex digits of a
// hash of the whole base name, so that models whose names share their first letters keep their own.
std::string TextureName(const std::string& baseName, size_t index);

// A capsule per bone towards each child node (end sites included), skinned rigidly to the bone:
// the body a motion-capture skeleton is shown with. Positions in model space, before scaling.
struct CAPSULE_MESH
{
    std::vector<DVEC> positions;
    std::vector<int> bone; // per vertex
    std::vector<TRIANGLE> triangles;
};
CAPSULE_MESH BuildCapsules(const SOURCE_SCENE& source, const SKELETON_PLAN& plan);
