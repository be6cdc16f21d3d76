// The importer's --onto: a BVH-style source's clip carried over to a glTF-style target with other
// names and another rest pose, checked where the runtime plays both: paired bones turn alike in world
// space, unpaired ones keep their bind pose, the root travels as the hips do from the first frame, scaled by
// the legs; the naming table pairs the usual schemes; bad targets, maps and targets with no match are
// refused.
#include "anim/animated_skeleton.h"
#include "assets/model.h"
#include "gltf_fixture.h"
#include "import_fixtures.h"
#include "support/temp_dir.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using namespace importfix;

namespace
{
constexpr double kSameTurnDegrees = 1.0;       // world rotation changes of a paired bone
constexpr double kSameLimbDegrees = 1.0;       // world directions of a paired limb
constexpr double kRestApartDegrees = 3.0;      // the fixture's two rest poses differ at least so much
constexpr double kSamePlaceShare = 1e-3;       // of the figure's 180 units: root travel
constexpr double kBindPoseTolerance = 1e-4;    // matrix entries of a bone left in its bind pose
constexpr double kBentKneeDegrees = 30.0;      // the source's knee bends at least this much mid-clip
const double kTimes[] = {0.25, 0.5, 0.8, 1.1}; // seconds into the clip

// A walker in BVH's CMU names: hips, a spine and two legs straight down; its clip bends the left
// knee to 60 degrees and back while the hips travel 40 units along +z.
const char* kSourceBvh =
    "HIERARCHY\n"
    "ROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 6 Xposition Yposition Zposition Zrotation "
    "Xrotation Yrotation\n"
    " JOINT Spine\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "  End Site\n  {\n   OFFSET 0 40 0\n  }\n }\n"
    " JOINT LeftUpLeg\n {\n  OFFSET 8 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "  JOINT LeftLeg\n  {\n   OFFSET 0 -40 0\n   CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "   JOINT LeftFoot\n   {\n    OFFSET 0 -40 0\n    CHANNELS 3 Zrotation Xrotation "
    "Yrotation\n    End Site\n    {\n     OFFSET 0 -5 10\n    }\n   }\n  }\n }\n"
    " JOINT RightUpLeg\n {\n  OFFSET -8 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "  JOINT RightLeg\n  {\n   OFFSET 0 -40 0\n   CHANNELS 3 Zrotation Xrotation "
    "Yrotation\n   JOINT RightFoot\n   {\n    OFFSET 0 -40 0\n    CHANNELS 3 Zrotation "
    "Xrotation Yrotation\n    End Site\n    {\n     OFFSET 0 -5 10\n    }\n   }\n  }\n }\n}\n"
    "MOTION\nFrames: 5\nFrame Time: 0.3\n"
    // Hips x y z, z x y; Spine; LeftUpLeg; LeftLeg; LeftFoot; RightUpLeg; RightLeg; RightFoot
    "0 0 0 0 0 0  0 0 0  0 -10 0  0 0 0  0 0 0  0 5 0  0 0 0  0 0 0\n"
    "0 0 10 0 0 5  5 0 0  0 -30 0  0 30 0  0 -10 0  0 10 0  0 0 0  0 0 0\n"
    "0 0 20 0 0 10  10 0 0  0 -50 0  0 60 0  0 -20 0  0 20 0  0 10 0  0 0 0\n"
    "0 0 30 0 0 5  5 0 0  0 -30 0  0 30 0  0 -10 0  0 10 0  0 0 0  0 0 0\n"
    "0 0 40 0 0 0  0 0 0  0 -10 0  0 0 0  0 0 0  0 5 0  0 0 0  0 0 0\n";

aiQuaternion Turn(float degrees, aiVector3D axis)
{
    return aiQuaternion(axis.Normalize(), degrees * static_cast<float>(M_PI) / 180.0f);
}

// A glTF-style target with Mixamo's names, turned rest frames, longer legs bent a little at rest, a
// torso and a cape the table does not know, and a triangle per joint.
GEN_MODEL Target(const std::vector<std::string>& names)
{
    GEN_MODEL model;
    model.skin.parents = {-1, 0, 1, 0, 3, 4, 0, 6, 7};
    model.skin.names = names;
    for (int j = 0; j < 9; ++j)
        model.skin.vertexJoint.insert(model.skin.vertexJoint.end(), 3, j);
    model.skin.offsets = {{0, 1.1f, 0},  {0, 0.15f, 0},  {0, 0.3f, -0.1f},
                          {0.1f, 0, 0},  {0, -0.55f, 0}, {0, -0.5f, 0.02f},
                          {-0.1f, 0, 0}, {0, -0.55f, 0}, {0, -0.5f, 0.02f}};
    const aiQuaternion turns[] = {Turn(20, {0, 1, 0}),  Turn(-5, {1, 0, 0}), Turn(30, {0, 0, 1}),
                                  Turn(-20, {0, 1, 0}), Turn(-8, {1, 0, 0}), Turn(40, {0, 1, 0}),
                                  Turn(15, {0, 0, 1}),  Turn(-8, {1, 0, 0}), Turn(-25, {1, 1, 0})};
    for (const aiQuaternion& q : turns)
        model.skin.turns.push_back({q.x, q.y, q.z, q.w});
    return model;
}

const std::vector<std::string> kMixamoNames = {"mixamorig:Hips",
                                               "Torso",
                                               "Cape",
                                               "mixamorig:LeftUpLeg",
                                               "mixamorig:LeftLeg",
                                               "mixamorig:LeftFoot",
                                               "mixamorig:RightUpLeg",
                                               "mixamorig:RightLeg",
                                               "mixamorig:RightFoot"};

// A model file and its clip played by the runtime with translation tracks on.
struct PLAYED
{
    CMODEL model;
    CAnimatedSkeleton* skeleton = nullptr;
    bool Load(const std::string& model_path, const std::string& clip)
    {
        if (!model.Load(model_path.c_str(), MODEL_LOAD::CPU_ONLY) || !model.GetAnimatedSkeleton())
            return false;
        skeleton = model.GetAnimatedSkeleton();
        skeleton->AddAnimation(clip, 0);
        skeleton->SetTranslationTracks(true);
        skeleton->PlayAnimation(0);
        return true;
    }
    const CBone* Bone(const std::string& name) const
    {
        const CSkeleton& s = skeleton->GetSkeleton();
        for (unsigned i = 0; i < s.GetBoneCount(); ++i)
            if (s.GetBone(static_cast<int>(i))->Name() == name)
                return s.GetBone(static_cast<int>(i));
        return nullptr;
    }
};

aiQuaterniont<double> RotationOf(const mat4& m)
{
    const aiMatrix3x3t<double> r(m.At(0, 0), m.At(0, 1), m.At(0, 2), m.At(1, 0), m.At(1, 1), m.At(1, 2),
                                 m.At(2, 0), m.At(2, 1), m.At(2, 2));
    return aiQuaterniont<double>(r).Normalize();
}

// The bone's world rotation now relative to its rest (bind) world rotation, in world space.
aiQuaterniont<double> WorldChange(const CBone& bone)
{
    aiQuaterniont<double> rest = RotationOf(bone.InverseBind().Inverse());
    return (RotationOf(bone.World()) * rest.Conjugate()).Normalize();
}

double DegreesBetween(const aiQuaterniont<double>& a, const aiQuaterniont<double>& b)
{
    const double dot = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    return 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / M_PI;
}

vec RestPosition(const CBone& bone)
{
    return bone.InverseBind().Inverse().GetTranslation();
}

double Distance(const vec& a, const vec& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A limb: a bone and the child its direction points to, by their names in the source and the target.
struct LIMB
{
    const char *source_from, *source_to, *target_from, *target_to;
};

double DegreesApart(const vec& a, const vec& b)
{
    const double cosine = Dot(a, b) / (static_cast<double>(a.Length()) * b.Length());
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / M_PI;
}

vec WorldPosition(const PLAYED& p, const char* bone, bool rest)
{
    return rest ? RestPosition(*p.Bone(bone)) : p.Bone(bone)->World().GetTranslation();
}

// Degrees between the limb's world direction in the target and in the source, now or at rest.
double LimbDegrees(const PLAYED& source, const PLAYED& target, const LIMB& limb, bool rest = false)
{
    return DegreesApart(
        WorldPosition(source, limb.source_to, rest) - WorldPosition(source, limb.source_from, rest),
        WorldPosition(target, limb.target_to, rest) - WorldPosition(target, limb.target_from, rest));
}

// The knee's bend (thigh x shin) of the source's and the target's leg point against each other; false
// where either leg is straight.
bool KneeReversed(const PLAYED& source, const PLAYED& target, const LIMB& thigh, const LIMB& shin,
                  bool& straight)
{
    const auto bend = [](const PLAYED& p, const char* hip, const char* knee, const char* foot)
    {
        const vec a = WorldPosition(p, knee, false) - WorldPosition(p, hip, false);
        const vec b = WorldPosition(p, foot, false) - WorldPosition(p, knee, false);
        return Cross(a, b);
    };
    const vec s = bend(source, thigh.source_from, thigh.source_to, shin.source_to);
    const vec t = bend(target, thigh.target_from, thigh.target_to, shin.target_to);
    straight = s.Length() < 1e-3f || t.Length() < 1e-3f;
    return !straight && Dot(s, t) < 0.0f;
}

// Hip to knee to foot at rest, both legs.
double LegLengths(const PLAYED& p, const std::string& prefix, const std::string& thigh,
                  const std::string& shin, const std::string& foot)
{
    double length = 0.0;
    for (const char* side : {"Left", "Right"})
    {
        const vec hip = RestPosition(*p.Bone(prefix + side + thigh));
        const vec knee = RestPosition(*p.Bone(prefix + side + shin));
        const vec ankle = RestPosition(*p.Bone(prefix + side + foot));
        length += Distance(hip, knee) + Distance(knee, ankle);
    }
    return length;
}

// Every regular file of the folder with its bytes.
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string().rfind("child_", 0) != 0)
            files[fs::relative(e.path(), folder).string()] = Bytes(e.path().string());
    return files;
}

class Retarget : public ::testing::Test
{
protected:
    // The source (imported plainly too, for its own playback) and the target, in the test folder.
    void SetUp() override
    {
        dir.WriteFile("walker.bvh", kSourceBvh);
        dir.WriteFile("rig.gltf", GltfOf(Target(kMixamoNames)));
        ASSERT_EQ(Import({"walker.bvh", "."}, dir.Path()).status, 0);
        const RUN target = Import({"rig.gltf", "."}, dir.Path());
        ASSERT_EQ(target.status, 0) << target.err;
    }
    std::string At(const std::string& name) const { return dir.Path() + "/" + name; }

    TempDir dir;
};
} // namespace

// The fixture's rest poses differ (the source's legs straight down, the target's bent a little in
// turned frames): each paired limb points where the source's does in world space, over the clip; a
// paired bone without a paired limb below it (the branching hips, the feet at the chains' ends) turns
// as its source bone does from rest.
TEST_F(Retarget, PairedLimbsPointAsTheSourcesInWorldSpaceAndTheRootTravelsScaledByTheLegs)
{
    const RUN run = Import({"--onto", "rig.xq2", "walker.bvh"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("rig.xq2: 7 of 9 bones matched: mixamorig:Hips <- Hips"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("rig.xq2: unmatched, kept in their bind pose: Torso, Cape"), std::string::npos)
        << run.out;
    PLAYED source, target;
    ASSERT_TRUE(source.Load(At("walker.xq2"), At("walker_Motion.xqa")));
    ASSERT_TRUE(target.Load(At("rig.xq2"), At("rig_Motion.xqa")));
    const double ratio = LegLengths(target, "mixamorig:", "UpLeg", "Leg", "Foot") /
                         LegLengths(source, "", "UpLeg", "Leg", "Foot");
    const LIMB limbs[] = {{"LeftUpLeg", "LeftLeg", "mixamorig:LeftUpLeg", "mixamorig:LeftLeg"},
                          {"LeftLeg", "LeftFoot", "mixamorig:LeftLeg", "mixamorig:LeftFoot"},
                          {"RightUpLeg", "RightLeg", "mixamorig:RightUpLeg", "mixamorig:RightLeg"},
                          {"RightLeg", "RightFoot", "mixamorig:RightLeg", "mixamorig:RightFoot"}};
    const std::pair<const char*, const char*> ends[] = {
        {"Hips", "mixamorig:Hips"}, {"LeftFoot", "mixamorig:LeftFoot"}, {"RightFoot", "mixamorig:RightFoot"}};
    double restApart = 0.0;
    for (const LIMB& limb : limbs)
        restApart = std::max(restApart, LimbDegrees(source, target, limb, true));
    EXPECT_GT(restApart, kRestApartDegrees)
        << "rest poses alike would not show their difference carried over";
    source.skeleton->Update(0.0f);
    const vec sourceStart = source.Bone("Hips")->World().GetTranslation();
    const vec targetRest = RestPosition(*target.Bone("mixamorig:Hips"));
    double played = 0.0, bentMost = 0.0;
    for (double t : kTimes)
    {
        source.skeleton->Update(static_cast<float>(t - played));
        target.skeleton->Update(static_cast<float>(t - played));
        played = t;
        SCOPED_TRACE(t);
        for (const LIMB& limb : limbs)
            EXPECT_LT(LimbDegrees(source, target, limb), kSameLimbDegrees) << limb.target_from;
        for (const auto& end : ends)
            EXPECT_LT(
                DegreesBetween(WorldChange(*source.Bone(end.first)), WorldChange(*target.Bone(end.second))),
                kSameTurnDegrees)
                << end.first;
        const aiQuaterniont<double> knee =
            WorldChange(*source.Bone("LeftLeg")) * WorldChange(*source.Bone("LeftUpLeg")).Conjugate();
        bentMost = std::max(bentMost, DegreesBetween(knee, aiQuaterniont<double>()));
        // The torso and the cape hang from their parents as bound.
        for (const char* still : {"Torso", "Cape"})
        {
            const CBone* bone = target.Bone(still);
            const mat4 bound = bone->GetParent()->World() * bone->BindLocal();
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(bone->World()[k], bound[k], kBindPoseTolerance * 180.0)
                    << still << " entry " << k;
        }
        // Across the floor; up, the feet stand on the floor (below).
        const vec moved = source.Bone("Hips")->World().GetTranslation();
        const vec at = target.Bone("mixamorig:Hips")->World().GetTranslation();
        EXPECT_NEAR(at.x, targetRest.x + ratio * (moved.x - sourceStart.x), kSamePlaceShare * 180.0);
        EXPECT_NEAR(at.z, targetRest.z + ratio * (moved.z - sourceStart.z), kSamePlaceShare * 180.0);
    }
    EXPECT_GT(bentMost, kBentKneeDegrees) << "the clip must bend the knee for the test to mean anything";
    EXPECT_GT(std::fabs(ratio - 1.0), 0.05) << "legs of the same length would not show the scaling";
}

// The walker on level ground and up a slope (its hips rising 4 units a frame): on the target both
// stand on its level floor alike, the lower foot at its bind height at the clip's lowest frame.
TEST_F(Retarget, AWalkUpASlopeStandsOnTheTargetsLevelFloor)
{
    std::string uphill = kSourceBvh;
    const std::pair<const char*, const char*> rows[] = {{"\n0 0 10 ", "\n0 4 10 "},
                                                        {"\n0 0 20 ", "\n0 8 20 "},
                                                        {"\n0 0 30 ", "\n0 12 30 "},
                                                        {"\n0 0 40 ", "\n0 16 40 "}};
    for (const auto& row : rows)
    {
        const size_t at = uphill.find(row.first);
        ASSERT_NE(at, std::string::npos) << row.first;
        uphill.replace(at, std::strlen(row.first), row.second);
    }
    dir.WriteFile("uphill.bvh", uphill);
    PLAYED level, slope;
    for (const char* walk : {"walker.bvh", "uphill.bvh"})
    {
        fs::create_directories(At(walk) + ".onto");
        fs::copy_file(At("rig.xq2"), At(walk) + ".onto/rig.xq2");
        const RUN run = Import({"--onto", std::string(walk) + ".onto/rig.xq2", walk}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    ASSERT_TRUE(level.Load(At("walker.bvh.onto/rig.xq2"), At("walker.bvh.onto/rig_Motion.xqa")));
    ASSERT_TRUE(slope.Load(At("uphill.bvh.onto/rig.xq2"), At("uphill.bvh.onto/rig_Motion.xqa")));
    const char* feet[] = {"mixamorig:LeftFoot", "mixamorig:RightFoot"};
    double lowest = 1e9;
    for (int frame = 0; frame < 5; ++frame) // the walker's frames, 0.3 s apart
    {
        level.skeleton->Update(frame > 0 ? 0.3f : 0.0f);
        slope.skeleton->Update(frame > 0 ? 0.3f : 0.0f);
        SCOPED_TRACE(frame);
        double lower = 1e9;
        for (const char* foot : feet)
        {
            const float y = WorldPosition(level, foot, false).y;
            EXPECT_NEAR(WorldPosition(slope, foot, false).y, y, kSamePlaceShare * 180.0) << foot;
            lower = std::min(lower, static_cast<double>(y - RestPosition(*level.Bone(foot)).y));
        }
        lowest = std::min(lowest, lower);
    }
    EXPECT_NEAR(lowest, 0.0, kSamePlaceShare * 180.0);
}

TEST_F(Retarget, AMapPairsABoneTheTableDoesNotKnow)
{
    dir.WriteFile("rig.map", "# source target\nSpine Torso\n\n");
    const RUN run = Import({"--onto", "rig.xq2", "walker.bvh", "--map", "rig.map"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("rig.xq2: 8 of 9 bones matched: mixamorig:Hips <- Hips, Torso <- Spine"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("unmatched, kept in their bind pose: Cape\n"), std::string::npos) << run.out;
    PLAYED source, target;
    ASSERT_TRUE(source.Load(At("walker.xq2"), At("walker_Motion.xqa")));
    ASSERT_TRUE(target.Load(At("rig.xq2"), At("rig_Motion.xqa")));
    source.skeleton->Update(0.6f);
    target.skeleton->Update(0.6f);
    const aiQuaterniont<double> turned = WorldChange(*source.Bone("Spine"));
    EXPECT_GT(DegreesBetween(turned, aiQuaterniont<double>()), 5.0);
    EXPECT_LT(DegreesBetween(turned, WorldChange(*target.Bone("Torso"))), kSameTurnDegrees);
}

TEST_F(Retarget, BadTargetsMapsAndNoMatchAreRefusedWithOneLineAndNoFileChanged)
{
    dir.WriteFile("noise.xq2", "XQ2 this is no model");
    GEN_MODEL strangers = Target({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    dir.WriteFile("strangers.gltf", GltfOf(strangers));
    ASSERT_EQ(Import({"strangers.gltf", "."}, dir.Path()).status, 0);
    dir.WriteFile("short.map", "Spine\n");
    dir.WriteFile("unknown.map", "Spine Tail\n");
    const std::map<std::string, std::string> before = Files(dir.Path());
    struct CASE
    {
        std::vector<std::string> args;
        const char* says;
    };
    const CASE cases[] = {
        {{"--onto", "noise.xq2", "walker.bvh"}, "noise.xq2: "},
        {{"--onto", "missing.xq2", "walker.bvh"}, "missing.xq2: no such model file"},
        {{"--onto", "walker.bvh", "walker.bvh"}, "walker.bvh: "},
        {{"--onto", "strangers.xq2", "walker.bvh"}, "no bone of strangers.xq2 matches"},
        {{"--onto", "rig.xq2", "walker.bvh", "--map", "short.map"}, "short.map:1: "},
        {{"--onto", "rig.xq2", "walker.bvh", "--map", "unknown.map"}, "a target bone Tail"},
        {{"--onto", "rig.xq2", "walker.bvh", "--map", "absent.map"}, "absent.map: cannot read"},
        {{"--onto", "rig.xq2", "rig.gltf"}, "rig.gltf: no skeleton with a clip"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const RUN run = Import(c.args, dir.Path());
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("xq2import: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Files(dir.Path()), before);
    }
}

// Each scheme's names for hips, spine, and the left and right thigh, shin and foot.
TEST_F(Retarget, TheNamingTablePairsTheUsualSchemes)
{
    const std::vector<std::vector<std::string>> schemes = {
        {"mixamorig:Hips", "mixamorig:Spine", "Cape", "mixamorig:LeftUpLeg", "mixamorig:LeftLeg",
         "mixamorig:LeftFoot", "mixamorig:RightUpLeg", "mixamorig:RightLeg", "mixamorig:RightFoot"},
        {"root", "lowerback", "Cape", "lfemur", "ltibia", "lfoot", "rfemur", "rtibia", "rfoot"},
        {"pelvis", "spine_01", "Cape", "thigh_l", "calf_l", "foot_l", "thigh_r", "calf_r", "foot_r"},
        {"hips", "spine", "Cape", "thigh.L", "shin.L", "foot.L", "thigh.R", "shin.R", "foot.R"},
        {"hips", "spine", "Cape", "leftUpperLeg", "leftLowerLeg", "leftFoot", "rightUpperLeg",
         "rightLowerLeg", "rightFoot"},
        {"Bip01 Pelvis", "Bip01 Spine", "Cape", "Bip01 L Thigh", "Bip01 L Calf", "Bip01 L Foot",
         "Bip01 R Thigh", "Bip01 R Calf", "Bip01 R Foot"},
    };
    // The source in its turn in CMU's lowercase names, where the table knows them.
    std::string cmu = kSourceBvh;
    for (const auto& rename : std::vector<std::pair<std::string, std::string>>{
             {"LeftUpLeg", "lfemur"}, {"LeftLeg", "ltibia"}, {"LeftFoot", "lfoot"}})
        for (size_t at = cmu.find(rename.first); at != std::string::npos; at = cmu.find(rename.first, at))
            cmu.replace(at, rename.first.size(), rename.second);
    dir.WriteFile("cmu.bvh", cmu);
    struct CASE
    {
        size_t scheme;
        const char* source;
        const char* matched;
    };
    const CASE cases[] = {{0, "walker.bvh", "8 of 9"}, {1, "walker.bvh", "6 of 9"},
                          {2, "walker.bvh", "8 of 9"}, {3, "walker.bvh", "8 of 9"},
                          {4, "walker.bvh", "8 of 9"}, {5, "walker.bvh", "8 of 9"},
                          {0, "cmu.bvh", "8 of 9"}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(schemes[c.scheme][0] + " from " + c.source);
        GEN_MODEL model = Target(schemes[c.scheme]);
        dir.WriteFile("scheme.gltf", GltfOf(model));
        ASSERT_EQ(Import({"scheme.gltf", "."}, dir.Path()).status, 0);
        const RUN run = Import({"--onto", "scheme.xq2", c.source}, dir.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("scheme.xq2: ") + c.matched + " bones matched"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("unmatched, kept in their bind pose: " +
                               std::string(c.scheme == 1 ? "root, lowerback, Cape" : "Cape") + "\n"),
                  std::string::npos)
            << run.out;
    }
}

// The third-party walk on the third-party avatar, frame by frame over the whole clip as the runtime
// plays both: all 17 bones paired with the map; at every frame the lower foot (the one a walk stands
// on) within kFloorShare of the height of the floor, every paired limb pointing where the source's
// does, and no knee bending the other way from the source's. CMU's rest legs splay about 20 degrees
// and its frames straighten them, while the avatar's stand straight at rest: a change from rest alone
// would carry that difference over. Skipped where the samples are absent.
TEST(RetargetSample, ACmuWalkOnTheAvatarKeepsItsFeetOnTheFloorAndItsLimbsAsTheSources)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no third-party samples under " << kRealData;
    TempDir dir;
    ASSERT_EQ(Import({kRealData + "/gltf/cge_avatar/avatar.gltf", "."}, dir.Path()).status, 0);
    ASSERT_EQ(Import({kRealData + "/bvh/cmu_walk.bvh", "."}, dir.Path()).status, 0);
    // The map `make samples` uses: the pairs the naming table cannot know from the avatar's names.
    const RUN run = Import({"--onto", "avatar.xq2", kRealData + "/bvh/cmu_walk.bvh", "--map",
                            ANIM_SOURCE_DIR "/scripts/maps/cmu_onto_avatar.map"},
                           dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("avatar.xq2: 17 of 17 bones matched"), std::string::npos) << run.out;
    double seconds = 0.0;
    const size_t summary = run.out.find("avatar_Motion.xqa: ");
    ASSERT_NE(summary, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + summary, "%*s %lf s", &seconds), 1) << run.out;
    PLAYED source, target;
    ASSERT_TRUE(source.Load(dir.Path() + "/cmu_walk.xq2", dir.Path() + "/cmu_walk_Motion.xqa"));
    ASSERT_TRUE(target.Load(dir.Path() + "/avatar.xq2", dir.Path() + "/avatar_Motion.xqa"));

    constexpr double kHeight = 180.0;    // both imported at the importer's height
    constexpr double kFloorShare = 0.05; // of the height: the lower foot's distance from the floor
    constexpr double kLimbDegrees = 3.0; // between a target limb and its source limb
    constexpr double kFrameSeconds = 1.0 / 30.0;
    const LIMB limbs[] = {{"LHipJoint", "LeftUpLeg", "Corpse_L", "Leg1.L"},
                          {"LeftUpLeg", "LeftLeg", "Leg1.L", "Leg2.L"},
                          {"LeftLeg", "LeftFoot", "Leg2.L", "Foot.L"},
                          {"RHipJoint", "RightUpLeg", "Corpse_R", "Leg1.R"},
                          {"RightUpLeg", "RightLeg", "Leg1.R", "Leg2.R"},
                          {"RightLeg", "RightFoot", "Leg2.R", "Foot.R"},
                          {"LeftShoulder", "LeftArm", "CorpseToArm.L", "Arm1.L"},
                          {"LeftArm", "LeftForeArm", "Arm1.L", "Arm2.L"},
                          {"RightShoulder", "RightArm", "CorpseToArm.R", "Arm1.R"},
                          {"RightArm", "RightForeArm", "Arm1.R", "Arm2.R"}};
    const auto at = [](const PLAYED& p, const char* name) { return WorldPosition(p, name, false); };
    // The importer stands the avatar's bind pose on the floor, so an ankle at its bind height stands
    // on it; the lower foot's height is its ankle's rise over that.
    const char* feet[] = {"Foot.L", "Foot.R"};
    // The clip's first frame is the capture's calibration pose, whose feet stand lower in the source
    // too: the worst of the frames after it is printed beside the worst of all.
    double floorWorst = 0.0, floorWorstAt = 0.0, floorWorstWalking = 0.0, limbWorst = 0.0;
    std::string limbWorstName;
    int frames = 0, kneesCompared = 0, kneesReversed = 0;
    for (double t = 0.0; t <= seconds; t += kFrameSeconds, ++frames)
    {
        source.skeleton->Update(t > 0.0 ? static_cast<float>(kFrameSeconds) : 0.0f);
        target.skeleton->Update(t > 0.0 ? static_cast<float>(kFrameSeconds) : 0.0f);
        double lower = 1e9;
        for (const char* foot : feet)
            lower =
                std::min(lower, static_cast<double>(at(target, foot).y - RestPosition(*target.Bone(foot)).y));
        if (std::fabs(lower) > floorWorst)
            floorWorst = std::fabs(lower), floorWorstAt = t;
        if (t > 0.0)
            floorWorstWalking = std::max(floorWorstWalking, std::fabs(lower));
        for (const LIMB& limb : limbs)
        {
            const double off = LimbDegrees(source, target, limb);
            if (off > limbWorst)
                limbWorst = off, limbWorstName = limb.target_from;
        }
        for (int side = 0; side < 2; ++side)
        {
            bool straight = false;
            kneesReversed += KneeReversed(source, target, limbs[3 * side + 1], limbs[3 * side + 2], straight);
            kneesCompared += straight ? 0 : 1;
        }
    }
    std::printf(
        "%d frames: lower foot off the floor by at most %.1f units (%.1f %% of the height) at %.3f s, "
        "%.1f units (%.1f %%) after the first frame; limbs at most %.2f degrees from the source's (%s); "
        "%d knee bends compared, %d reversed\n",
        frames, floorWorst, 100.0 * floorWorst / kHeight, floorWorstAt, floorWorstWalking,
        100.0 * floorWorstWalking / kHeight, limbWorst, limbWorstName.c_str(), kneesCompared, kneesReversed);
    EXPECT_GT(frames, 80);
    EXPECT_LT(floorWorst, kFloorShare * kHeight);
    EXPECT_LT(limbWorst, kLimbDegrees) << limbWorstName;
    EXPECT_GT(kneesCompared, 2 * frames - 10);
    EXPECT_EQ(kneesReversed, 0);
}
