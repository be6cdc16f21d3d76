// Body parts of the humanoid as lofted rings, weighted to the skeleton by smooth blends around the
// joints so that elbows, knees, hips and the spine bend without tearing.
#include "tools/makedata/humanoid_generator.h"

#include "tools/makedata/humanoid_atlas.h"
#include "tools/makedata/humanoid_rig.h"
#include "tools/makedata/loft_builder.h"
#include "tools/makedata/quat_util.h"

#include <cmath>

namespace
{
// Cross-section row of a part: height (or length) coordinate, two radii, centre offsets.
struct PROFILE
{
    // along is y for the upright parts but z for the shoe. rSide and rFront are radii along the
    // shape's side and front axes. offsetB is the ring centre's z in the torso, neck and head, and
    // its y in the shoe; offsetA is read only by the arm.
    float along, rSide, rFront, offsetA, offsetB;
};

void Add(std::vector<GEN_INFLUENCE>& out, int bone, float w)
{
    if (w > 0.0f)
        out.push_back(GEN_INFLUENCE{bone, w});
}

// Linear blend of a joint chain's x/z centre between two joint positions by y.
vec ChainCentre(const vec& a, const vec& b, float y)
{
    // t is not clamped, so a row beyond the first joint continues the line: for the arm's top row
    // at y = 151, shoulder at 144 and elbow at 115, t is about -0.24. The two joints must differ
    // in y, or this divides by zero.
    const float t = (y - a.y) / (b.y - a.y);
    return vec(a.x + (b.x - a.x) * t, y, a.z + (b.z - a.z) * t);
}

void AddTorso(GEN_MESH& mesh)
{
    static const PROFILE kRows[] = {
        {81, 9.0f, 6.5f, 0, 0.0f},    {85, 14.0f, 9.0f, 0, -0.5f},  {90, 15.8f, 10.4f, 0, -1.0f},
        {96, 15.6f, 10.0f, 0, -0.6f}, {103, 14.3f, 9.4f, 0, 0.0f},  {110, 13.6f, 9.2f, 0, 0.5f},
        {117, 14.2f, 9.9f, 0, 1.0f},  {124, 15.2f, 10.8f, 0, 1.4f}, {131, 15.8f, 11.2f, 0, 1.4f},
        {138, 16.6f, 11.0f, 0, 1.0f}, {143, 17.2f, 10.0f, 0, 0.5f}, {147, 15.0f, 8.6f, 0, 0.0f},
        {150, 10.5f, 6.8f, 0, -0.3f}, {153, 6.4f, 5.6f, 0, -0.5f},
    };
    std::vector<LOFT_RING> rings;
    for (const PROFILE& p : kRows)
        rings.push_back(LOFT_RING{vec(0, p.along, p.offsetB), p.rSide, p.rFront, kTorsoAtlas.V(p.along)});
    LOFT_SHAPE shape{vec(1, 0, 0),   vec(0, 0, 1),   vec(0, 1, 0), 24,
                     kTorsoAtlas.u0, kTorsoAtlas.u1, true,         true};
    Loft(mesh, rings, shape,
         [](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             const float y = p.y;
             // Each range is centred on a joint height (104, 116, 128), where the two neighbouring
             // bones weigh half each. The ranges meet but must not overlap: the four weights add
             // up to 1 only because s1 has reached 1 before s2 leaves 0. At y = 116, s1 = 1, s2 =
             // 0.5 and s3 = 0 give {0, 0.5, 0.5, 0}.
             const float s1 = SmoothStep(98, 110, y), s2 = SmoothStep(110, 122, y),
                         s3 = SmoothStep(122, 134, y);
             float w[4] = {1 - s1, s1 * (1 - s2), s2 * (1 - s3), s3}; // pelvis, spine1, spine2, chest
             // Shoulder tops follow the clavicles, the collar the neck, the hips the thighs.
             const float ax = std::fabs(p.x);
             const float clav = 0.6f * SmoothStep(10, 17, ax) * SmoothStep(135, 145, y);
             const float neck = 0.5f * SmoothStep(148, 153, y);
             const float thigh = 0.45f * (1 - SmoothStep(80, 93, y)) * SmoothStep(3, 12, ax);
             // What the other bones take is removed from the spine in proportion, so the total
             // stays 1. The peaks of clav and neck together exceed 1, but the rows are narrower
             // than 10 at y = 153, where neck peaks, so keep stays positive.
             const float keep = 1 - clav - neck - thigh;
             const int bones[4] = {kPelvis, kSpine1, kSpine2, kChest};
             for (int i = 0; i < 4; ++i)
                 Add(out, bones[i], w[i] * keep);
             // At x = 0 the right-hand bone is chosen, but both side weights are zero that close
             // to the centre line, so Add skips them.
             Add(out, p.x > 0 ? kClavicleL : kClavicleR, clav);
             Add(out, kNeck, neck);
             Add(out, p.x > 0 ? kThighL : kThighR, thigh);
         });
}

void AddNeckAndHead(GEN_MESH& mesh)
{
    static const PROFILE kNeckRows[] = {{144, 5.9f, 5.6f, 0, -0.6f},
                                        {150, 5.3f, 5.2f, 0, -0.5f},
                                        {155, 5.0f, 5.0f, 0, -0.2f},
                                        {161, 5.3f, 5.4f, 0, 0.3f}};
    std::vector<LOFT_RING> rings;
    for (const PROFILE& p : kNeckRows)
        rings.push_back(LOFT_RING{vec(0, p.along, p.offsetB), p.rSide, p.rFront, kNeckAtlas.V(p.along)});
    // No caps: the lower end sits inside the torso and the upper end inside the head.
    LOFT_SHAPE neckShape{vec(1, 0, 0),  vec(0, 0, 1),  vec(0, 1, 0), 14,
                         kNeckAtlas.u0, kNeckAtlas.u1, false,        false};
    Loft(mesh, rings, neckShape,
         [](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             // The chest fades out by 152 and the head begins at 155, so the remainder given to
             // the neck cannot become negative and is the full weight in between.
             const float chest = 1 - SmoothStep(145, 152, p.y);
             const float head = SmoothStep(155, 161, p.y);
             Add(out, kChest, chest);
             Add(out, kHead, head);
             Add(out, kNeck, 1 - chest - head);
         });

    static const PROFILE kHeadRows[] = {
        {155.5f, 4.0f, 4.0f, 0, 0.8f}, {157.5f, 6.3f, 7.4f, 0, 1.9f},  {160.5f, 7.5f, 9.0f, 0, 1.9f},
        {164.5f, 8.4f, 9.8f, 0, 1.3f}, {168.5f, 8.9f, 10.3f, 0, 0.8f}, {172.5f, 9.0f, 10.2f, 0, 0.3f},
        {176.5f, 8.1f, 9.3f, 0, 0.0f}, {179.5f, 6.0f, 7.0f, 0, -0.3f}, {181.5f, 2.4f, 3.0f, 0, -0.5f},
    };
    rings.clear();
    for (const PROFILE& p : kHeadRows)
        rings.push_back(LOFT_RING{vec(0, p.along, p.offsetB), p.rSide, p.rFront, kHeadAtlas.V(p.along)});
    LOFT_SHAPE headShape{vec(1, 0, 0),  vec(0, 0, 1),  vec(0, 1, 0), 20,
                         kHeadAtlas.u0, kHeadAtlas.u1, true,         true};
    Loft(mesh, rings, headShape,
         [](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             // The underside of the head partly follows the neck: at y = 157.5 the neck gets about
             // 0.34 and the head 0.66. From 160 up the skull is rigid.
             const float neck = 0.5f * (1 - SmoothStep(156, 160, p.y));
             Add(out, kNeck, neck);
             Add(out, kHead, 1 - neck);
         });

    // Nose: a small pyramid on the face, skin-coloured from the hand rectangle.
    const float u = kHandAtlas.U(0.5f), v = kHandAtlas.V(80.0f);
    const vec left(1.5f, 165.0f, 10.6f), right(-1.5f, 165.0f, 10.6f), top(0, 169.5f, 11.0f),
        tip(0, 165.4f, 13.2f);
    const vec corners[4] = {left, right, top, tip};
    const uint16_t base = static_cast<uint16_t>(mesh.vertices.size());
    for (const vec& c : corners)
    {
        GEN_VERTEX vtx;
        vtx.position = c;
        vtx.u = u;
        vtx.v = v;
        SetInfluences(vtx, {GEN_INFLUENCE{kHead, 1.0f}}, kHead);
        mesh.vertices.push_back(vtx);
    }
    const uint16_t L = base, R = base + 1, T = base + 2, P = base + 3;
    // Three faces, wound outwards like Loft's; the back against the head is left open. The insert
    // below relies on there being nine indices.
    const uint16_t faces[] = {L, T, P, R, P, T, L, P, R};
    mesh.indices.insert(mesh.indices.end(), faces, faces + 9);
}

// The arm is lofted from shoulder to wrist, then a separate hand overlaps its end by one unit
// (90.5 against 89.5).
void AddArm(GEN_MESH& mesh, bool left)
{
    const float sx = left ? 1.0f : -1.0f;
    const int clavicle = left ? kClavicleL : kClavicleR, upper = left ? kUpperArmL : kUpperArmR;
    const int fore = left ? kForearmL : kForearmR, hand = left ? kHandL : kHandR;
    const vec shoulder = HumanoidJoint(upper), elbow = HumanoidJoint(fore), wrist = HumanoidJoint(hand);
    static const PROFILE kRows[] = {
        {151.0f, 2.2f, 2.2f, -0.6f, 0}, {149.0f, 4.6f, 5.0f, 0, 0}, {146.0f, 5.6f, 6.0f, 0, 0},
        {141.0f, 5.4f, 5.6f, 0, 0},     {133.0f, 4.9f, 5.0f, 0, 0}, {124.0f, 4.5f, 4.6f, 0, 0},
        {117.0f, 3.9f, 4.2f, 0, 0},     {112.0f, 4.3f, 4.6f, 0, 0}, {104.0f, 4.1f, 4.4f, 0, 0},
        {96.0f, 3.3f, 3.8f, 0, 0},      {89.5f, 2.8f, 3.3f, 0, 0},
    };
    std::vector<LOFT_RING> rings;
    for (const PROFILE& p : kRows)
    {
        // The joints already carry the sign of their side, so only the constant offsets need sx.
        vec c =
            p.along > elbow.y ? ChainCentre(shoulder, elbow, p.along) : ChainCentre(elbow, wrist, p.along);
        c.x += sx * p.offsetA;
        rings.push_back(LOFT_RING{c, p.rSide, p.rFront, kArmAtlas.V(p.along)});
    }
    LOFT_SHAPE shape{vec(1, 0, 0), vec(0, 0, 1), vec(0, -1, 0), 14, kArmAtlas.u0, kArmAtlas.u1, true, true};
    Loft(mesh, rings, shape,
         [=](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             // a is the share above the elbow, b that above the wrist, and the nested products add
             // up to 1 for any a and b. At y = 117, a is about 0.70 and b is 1, giving upper arm
             // 0.70 and forearm 0.30.
             const float a = SmoothStep(110, 121, p.y), b = SmoothStep(86, 93, p.y);
             const float clav = 0.55f * SmoothStep(140, 150, p.y);
             const float keep = 1 - clav;
             Add(out, clavicle, clav);
             Add(out, upper, a * keep);
             Add(out, fore, (1 - a) * b * keep);
             Add(out, hand, (1 - a) * (1 - b) * keep);
         });

    static const PROFILE kHandRows[] = {
        {90.5f, 2.6f, 3.5f, 0, 0}, {87.5f, 2.6f, 4.3f, 0, 0}, {82.5f, 2.3f, 4.6f, 0, 0},
        {77.5f, 2.0f, 4.2f, 0, 0}, {73.5f, 1.6f, 3.2f, 0, 0}, {71.0f, 0.7f, 1.3f, 0, 0},
    };
    rings.clear();
    for (const PROFILE& p : kHandRows)
        rings.push_back(LOFT_RING{vec(sx * 22.9f, p.along, 0.6f), p.rSide, p.rFront, kHandAtlas.V(p.along)});
    LOFT_SHAPE handShape{vec(1, 0, 0),  vec(0, 0, 1),  vec(0, -1, 0), 10,
                         kHandAtlas.u0, kHandAtlas.u1, true,          true};
    Loft(mesh, rings, handShape,
         [=](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             // At the hand's top ring, y = 90.5, the forearm holds about 0.49, close to its half
             // at the arm's last ring, so the overlapping surfaces move together when the wrist
             // bends.
             const float f = 0.5f * SmoothStep(86, 91, p.y);
             Add(out, fore, f);
             Add(out, hand, 1 - f);
         });
}

void AddLeg(GEN_MESH& mesh, bool left)
{
    const float sx = left ? 1.0f : -1.0f;
    const int thigh = left ? kThighL : kThighR, calf = left ? kCalfL : kCalfR;
    const int foot = left ? kFootL : kFootR, toe = left ? kToeL : kToeR;
    const vec hip = HumanoidJoint(thigh), knee = HumanoidJoint(calf), ankle = HumanoidJoint(foot);
    static const PROFILE kRows[] = {
        {97, 8.0f, 9.0f, 0, 0}, {90, 8.6f, 9.2f, 0, 0}, {82, 8.3f, 8.8f, 0, 0}, {72, 7.4f, 7.8f, 0, 0},
        {62, 6.3f, 6.6f, 0, 0}, {54, 5.5f, 5.9f, 0, 0}, {50, 5.3f, 5.8f, 0, 0}, {45, 5.6f, 6.2f, 0, 0},
        {38, 5.8f, 6.5f, 0, 0}, {30, 5.0f, 5.6f, 0, 0}, {22, 4.0f, 4.4f, 0, 0}, {14, 3.6f, 3.8f, 0, 0},
        {9, 3.7f, 4.0f, 0, 0},
    };
    std::vector<LOFT_RING> rings;
    for (const PROFILE& p : kRows)
    {
        const vec c = p.along > knee.y ? ChainCentre(hip, knee, p.along) : ChainCentre(knee, ankle, p.along);
        rings.push_back(LOFT_RING{c, p.rSide, p.rFront, kLegAtlas.V(p.along)});
    }
    LOFT_SHAPE shape{vec(1, 0, 0), vec(0, 0, 1), vec(0, -1, 0), 14, kLegAtlas.u0, kLegAtlas.u1, true, true};
    Loft(mesh, rings, shape,
         [=](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             const float a = SmoothStep(44, 56, p.y), b = SmoothStep(5, 13, p.y);
             // The leg's top reaches into the torso, whose lower rows carry some thigh weight in
             // turn, so the two surfaces stay close at the hip. At y = 90 the pelvis takes 0.275
             // and the thigh 0.725.
             const float pel = 0.55f * SmoothStep(84, 96, p.y);
             const float keep = 1 - pel;
             Add(out, kPelvis, pel);
             Add(out, thigh, a * keep);
             Add(out, calf, (1 - a) * b * keep);
             Add(out, foot, (1 - a) * (1 - b) * keep);
         });

    // The shoe, lofted from heel to toe; u = 0.5 runs along its top.
    static const PROFILE kFootRows[] = {
        {-6.0f, 2.5f, 3.0f, 0, 4.0f}, {-4.5f, 4.0f, 4.5f, 0, 4.5f}, {-1.0f, 4.3f, 5.2f, 0, 5.5f},
        {4.0f, 4.5f, 4.3f, 0, 4.5f},  {9.0f, 4.8f, 3.3f, 0, 3.4f},  {14.0f, 4.8f, 2.6f, 0, 2.7f},
        {18.0f, 4.0f, 2.1f, 0, 2.2f}, {20.0f, 2.2f, 1.3f, 0, 1.6f},
    };
    rings.clear();
    // rFront is half the shoe's thickness here, so offsetB - rFront is the height of the sole: 4.5
    // - 4.5 = 0 at z = -4.5 and 2.7 - 2.6 = 0.1 at z = 14. Change the two together to keep the
    // shoe on the ground.
    for (const PROFILE& p : kFootRows)
        rings.push_back(
            LOFT_RING{vec(sx * 10.3f, p.offsetB, p.along), p.rSide, p.rFront, kFootAtlas.V(p.along)});
    LOFT_SHAPE footShape{vec(1, 0, 0),  vec(0, 1, 0),  vec(0, 0, 1), 12,
                         kFootAtlas.u0, kFootAtlas.u1, true,         true};
    Loft(mesh, rings, footShape,
         [=](const vec& p, std::vector<GEN_INFLUENCE>& out)
         {
             const float t = SmoothStep(10, 16, p.z);
             // Only the high part around the ankle follows the calf. It ends at z = 5, before the
             // toe blend starts at 10, so no vertex mixes calf and toe.
             const float c = 0.5f * SmoothStep(7, 10.5f, p.y) * (1 - SmoothStep(2, 5, p.z));
             Add(out, calf, c);
             Add(out, foot, (1 - t) * (1 - c));
             Add(out, toe, t * (1 - c));
         });
}
} // namespace

// Expects a model without materials, because the mesh refers to material 0. The bone numbers in
// the weights are HUMANOID_BONE values, valid only against the list from HumanoidBones.
void BuildHumanoid(GEN_MODEL& model)
{
    model.materials.push_back(GEN_MATERIAL{"mocap2_body", kHumanoidTexture});
    model.bones = HumanoidBones();
    model.meshes.emplace_back();
    GEN_MESH& mesh = model.meshes.back();
    mesh.name = "body";
    mesh.material = 0;
    // The parts share one mesh with 16-bit indices; together they come to 1683 vertices, counting
    // seams, caps and nose.
    AddTorso(mesh);
    AddNeckAndHead(mesh);
    AddArm(mesh, true);
    AddArm(mesh, false);
    AddLeg(mesh, true);
    AddLeg(mesh, false);
}
