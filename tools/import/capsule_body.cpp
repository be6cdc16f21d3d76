// The capsule body of a motion-capture skeleton: for each bone and each child node, an eight-sided
// tube with rounded ends from the joint to the child, bound to the bone with full weight.
#include "tools/import/built_model.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSides = 8;
constexpr double kRadiusPerLength = 0.18; // capsule radius against the bone's length
constexpr double kMaxRadiusShare = 0.05;  // and against the skeleton's height
constexpr double kPi = 3.14159265358979323846;

// Two unit vectors perpendicular to axis (unit) and to each other.
void Frame(const DVEC& axis, DVEC& u, DVEC& v)
{
    const DVEC helper = std::fabs(axis.y) < 0.9 ? DVEC(0, 1, 0) : DVEC(1, 0, 0);
    u = (helper ^ axis).Normalize();
    v = axis ^ u;
}

void AddCapsule(CAPSULE_MESH& mesh, const DVEC& a, const DVEC& b, double radius, int bone)
{
    const DVEC d = b - a;
    const double length = d.Length();
    if (length <= 1e-9)
        return;
    const DVEC axis = d / length;
    DVEC u, v;
    Frame(axis, u, v);
    const double r = std::min(radius, length * 0.5);
    // Rings along the axis: (offset from a, radius share); tips at both ends.
    const double rings[][2] = {{0.0, 0.0},        {r * 0.3, 0.7},          {r, 1.0},
                               {length - r, 1.0}, {length - r * 0.3, 0.7}, {length, 0.0}};
    const int ringCount = 6;
    const int base = static_cast<int>(mesh.positions.size());
    for (int ring = 0; ring < ringCount; ++ring)
        for (int s = 0; s < kSides; ++s)
        {
            const double angle = 2.0 * kPi * s / kSides;
            const DVEC around = u * std::cos(angle) + v * std::sin(angle);
            mesh.positions.push_back(a + axis * rings[ring][0] + around * (r * rings[ring][1]));
            mesh.bone.push_back(bone);
        }
    for (int ring = 0; ring + 1 < ringCount; ++ring)
        for (int s = 0; s < kSides; ++s)
        {
            const int s1 = (s + 1) % kSides;
            const uint16_t i00 = static_cast<uint16_t>(base + ring * kSides + s);
            const uint16_t i01 = static_cast<uint16_t>(base + ring * kSides + s1);
            const uint16_t i10 = static_cast<uint16_t>(base + (ring + 1) * kSides + s);
            const uint16_t i11 = static_cast<uint16_t>(base + (ring + 1) * kSides + s1);
            mesh.triangles.push_back(TRIANGLE{{i00, i10, i11}});
            mesh.triangles.push_back(TRIANGLE{{i00, i11, i01}});
        }
}
} // namespace

CAPSULE_MESH BuildCapsules(const SOURCE_SCENE& source, const SKELETON_PLAN& plan)
{
    CAPSULE_MESH mesh;
    double low = 0.0, high = 0.0;
    for (size_t i = 0; i < plan.bones.size(); ++i)
    {
        const double y = TranslationOf(plan.bones[i].world).y;
        low = i == 0 ? y : std::min(low, y);
        high = i == 0 ? y : std::max(high, y);
    }
    const double maxRadius = std::max(high - low, 1e-6) * kMaxRadiusShare;
    for (size_t i = 0; i < plan.bones.size(); ++i)
    {
        const aiNode* node = plan.bones[i].node;
        const DVEC from = TranslationOf(plan.bones[i].world);
        for (unsigned c = 0; c < node->mNumChildren; ++c)
        {
            const DVEC to = TranslationOf(source.axes * NodeGlobal(node->mChildren[c]));
            const double radius = std::min((to - from).Length() * kRadiusPerLength, maxRadius);
            AddCapsule(mesh, from, to, radius, static_cast<int>(i));
        }
    }
    return mesh;
}
