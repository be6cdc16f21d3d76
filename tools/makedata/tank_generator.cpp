// Tank parts as solids (boxes, frustums, extruded profiles). Each part yields surface charts for the
// mesh and the texture, and an inside test for the occupancy grid that the occlusion is baked from.
#include "tools/makedata/tank_generator.h"

#include "math/mat4.h"
#include "tools/makedata/noise.h"
#include "tools/makedata/occupancy_grid.h"
#include "tools/makedata/quat_util.h"
#include "tools/makedata/surface_chart.h"
#include "tools/makedata/texture_painter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int kAtlasSize = 1024;

enum CHART_KIND
{
    kHullPlate,
    kTurretPlate,
    kTrackBelt,
    kTrackSide,
    kWheelFace,
    kWheelRim,
    kBarrel,
    kDrum,
    kDarkMetal
};

struct PART
{
    mat4 toModel;                           // part space to model space
    mat4 fromModel;                         // the inverse
    std::function<bool(const vec&)> inside; // in part space
    vec lo, hi;                             // part-space bounds
};

struct TANK_BUILD
{
    std::vector<SURFACE_CHART> charts;
    std::vector<PART> parts;
};

mat4 Frame(const vec& origin, const vec4& rotation)
{
    mat4 m;
    m.SetRotation(rotation);
    m.SetTranslation(origin);
    return m;
}

vec Rotate(const mat4& m, const vec& v)
{
    return vec(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
               m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

void AddQuadChart(TANK_BUILD& t, const mat4& m, const vec& o, const vec& r, const vec& up, int kind)
{
    SURFACE_CHART c;
    c.width = r.Length();
    c.height = up.Length();
    c.kind = kind;
    vec rn = r, un = up;
    rn.Normalize();
    un.Normalize();
    vec n = Cross(rn, un);
    n.Normalize();
    const vec po = TransformPoint(m, o), pr = Rotate(m, rn), pu = Rotate(m, un), pn = Rotate(m, n);
    c.surface = [=](float a, float b, vec& p, vec& normal)
    {
        p = po + pr * a + pu * b;
        normal = pn;
    };
    const float w = c.width, h = c.height;
    c.triangles = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
    t.charts.push_back(std::move(c));
}

void AddPart(TANK_BUILD& t, const mat4& m, const vec& lo, const vec& hi,
             std::function<bool(const vec&)> inside)
{
    PART p;
    p.toModel = m;
    p.fromModel = m.Inverse();
    p.inside = std::move(inside);
    p.lo = lo;
    p.hi = hi;
    t.parts.push_back(std::move(p));
}

void AddBox(TANK_BUILD& t, const mat4& m, const vec& lo, const vec& hi, int kind, bool bottom)
{
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    AddQuadChart(t, m, vec(hi.x, lo.y, hi.z), vec(0, 0, -dz), vec(0, dy, 0), kind);
    AddQuadChart(t, m, vec(lo.x, lo.y, lo.z), vec(0, 0, dz), vec(0, dy, 0), kind);
    AddQuadChart(t, m, vec(lo.x, lo.y, hi.z), vec(dx, 0, 0), vec(0, dy, 0), kind);
    AddQuadChart(t, m, vec(hi.x, lo.y, lo.z), vec(-dx, 0, 0), vec(0, dy, 0), kind);
    AddQuadChart(t, m, vec(lo.x, hi.y, hi.z), vec(dx, 0, 0), vec(0, 0, -dz), kind);
    if (bottom)
        AddQuadChart(t, m, vec(lo.x, lo.y, lo.z), vec(dx, 0, 0), vec(0, 0, dz), kind);
    AddPart(t, m, lo, hi,
            [=](const vec& p) {
                return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
            });
}

// Frustum along part +Y from y = 0 to height, radii r0 (bottom) and r1 (top), `segments` flat sides.
void AddFrustum(TANK_BUILD& t, const mat4& m, float r0, float r1, float height, int segments, int sideKind,
                int capKind, bool capTop, bool capBottom)
{
    const float rMax = std::max(r0, r1);
    SURFACE_CHART side;
    side.width = 2.0f * kPi * rMax;
    side.height = std::sqrt(height * height + (r0 - r1) * (r0 - r1));
    side.kind = sideKind;
    const float slantH = side.height, w = side.width;
    side.surface = [=](float a, float b, vec& p, vec& normal)
    {
        const float theta = a / w * 2.0f * kPi;
        const float f = b / slantH;
        const float r = r0 + (r1 - r0) * f;
        // Flat sides: interpolate between the corners of the polygon.
        const float seg = 2.0f * kPi / static_cast<float>(segments);
        const float k = std::floor(theta / seg);
        const float u = theta / seg - k;
        const float t0 = k * seg, t1 = (k + 1.0f) * seg;
        const vec c0(std::sin(t0), 0, std::cos(t0)), c1(std::sin(t1), 0, std::cos(t1));
        const vec dir = c0 + (c1 - c0) * u;
        p = TransformPoint(m, vec(dir.x * r, f * height, dir.z * r));
        vec n = (c0 + c1) * 0.5f;
        n.y = (r0 - r1) / height * n.Length();
        n.Normalize();
        normal = Rotate(m, n);
    };
    for (int i = 0; i < segments; ++i)
    {
        const float a0 = w * static_cast<float>(i) / segments, a1 = w * static_cast<float>(i + 1) / segments;
        side.triangles.insert(side.triangles.end(),
                              {{a0, 0}, {a1, 0}, {a1, slantH}, {a0, 0}, {a1, slantH}, {a0, slantH}});
    }
    t.charts.push_back(std::move(side));
    auto cap = [&](bool top)
    {
        const float r = top ? r1 : r0;
        if (r <= 0.0f)
            return;
        SURFACE_CHART c;
        c.width = c.height = 2.0f * r;
        c.kind = capKind;
        const float y = top ? height : 0.0f;
        c.surface = [=](float a, float b, vec& p, vec& normal)
        {
            p = TransformPoint(m, top ? vec(a - r, y, r - b) : vec(a - r, y, b - r));
            normal = Rotate(m, vec(0, top ? 1.0f : -1.0f, 0));
        };
        for (int i = 0; i < segments; ++i)
        {
            const float t0 = 2.0f * kPi * i / segments, t1 = 2.0f * kPi * (i + 1) / segments;
            // Corner (sin t, cos t) in part x, z; to chart coordinates of each cap.
            auto ab = [&](float th)
            {
                const float x = std::sin(th) * r, z = std::cos(th) * r;
                return top ? CHART_POINT{x + r, r - z} : CHART_POINT{x + r, z + r};
            };
            const CHART_POINT c0{r, r}, p0 = ab(t0), p1 = ab(t1);
            // Keep the triangle counter-clockwise in chart coordinates.
            const float area = (p0.a - c0.a) * (p1.b - c0.b) - (p0.b - c0.b) * (p1.a - c0.a);
            if (area >= 0.0f)
                c.triangles.insert(c.triangles.end(), {c0, p0, p1});
            else
                c.triangles.insert(c.triangles.end(), {c0, p1, p0});
        }
        t.charts.push_back(std::move(c));
    };
    if (capTop)
        cap(true);
    if (capBottom)
        cap(false);
    // The solid is the inscribed round frustum, so no flat side lies inside it.
    const float inscribed = std::cos(kPi / static_cast<float>(segments)) - 0.02f;
    AddPart(t, m, vec(-rMax, 0, -rMax), vec(rMax, height, rMax),
            [=](const vec& p)
            {
                if (p.y < 0.0f || p.y > height)
                    return false;
                const float r = (r0 + (r1 - r0) * p.y / height) * inscribed;
                return p.x * p.x + p.z * p.z <= r * r;
            });
}

// A profile in the part's (z, y) plane extruded along part x from x0 to x1.
void AddExtrusion(TANK_BUILD& t, const mat4& m, std::vector<CHART_POINT> profile, float x0, float x1,
                  int sideKind, int capKind)
{
    // Make the profile clockwise in (z, y), so that each edge's outward side is to its left in
    // the chart (a along the edge, b along +x).
    float area = 0.0f;
    for (size_t i = 0; i < profile.size(); ++i)
    {
        const CHART_POINT& p = profile[i];
        const CHART_POINT& q = profile[(i + 1) % profile.size()];
        area += p.a * q.b - q.a * p.b;
    }
    if (area > 0.0f)
        std::reverse(profile.begin(), profile.end());
    const size_t n = profile.size();
    float zmin = 1e9f, zmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
    for (const CHART_POINT& p : profile)
    {
        zmin = std::min(zmin, p.a);
        zmax = std::max(zmax, p.a);
        ymin = std::min(ymin, p.b);
        ymax = std::max(ymax, p.b);
    }
    // Side strip: one chart per edge keeps long flat plates undistorted.
    for (size_t i = 0; i < n; ++i)
    {
        const CHART_POINT& p = profile[i];
        const CHART_POINT& q = profile[(i + 1) % n];
        const vec o(x0, p.b, p.a), e(0, q.b - p.b, q.a - p.a);
        AddQuadChart(t, m, o, e, vec(x1 - x0, 0, 0), sideKind);
    }
    // End caps: +x at x1 maps a = zmax - z, b = y - ymin; -x at x0 maps a = z - zmin.
    for (int side = 0; side < 2; ++side)
    {
        const bool plus = side == 0;
        SURFACE_CHART c;
        c.width = zmax - zmin;
        c.height = ymax - ymin;
        c.kind = capKind;
        const float x = plus ? x1 : x0;
        c.surface = [=](float a, float b, vec& p, vec& normal)
        {
            p = TransformPoint(m, vec(x, ymin + b, plus ? zmax - a : zmin + a));
            normal = Rotate(m, vec(plus ? 1.0f : -1.0f, 0, 0));
        };
        CHART_POINT centre{0, 0};
        std::vector<CHART_POINT> pts;
        for (const CHART_POINT& p : profile)
        {
            pts.push_back(CHART_POINT{plus ? zmax - p.a : p.a - zmin, p.b - ymin});
            centre.a += pts.back().a / static_cast<float>(n);
            centre.b += pts.back().b / static_cast<float>(n);
        }
        for (size_t i = 0; i < n; ++i)
        {
            const CHART_POINT& p0 = pts[i];
            const CHART_POINT& p1 = pts[(i + 1) % n];
            const float ar = (p0.a - centre.a) * (p1.b - centre.b) - (p0.b - centre.b) * (p1.a - centre.a);
            if (ar >= 0.0f)
                c.triangles.insert(c.triangles.end(), {centre, p0, p1});
            else
                c.triangles.insert(c.triangles.end(), {centre, p1, p0});
        }
        t.charts.push_back(std::move(c));
    }
    AddPart(t, m, vec(x0, ymin, zmin), vec(x1, ymax, zmax),
            [=](const vec& p)
            {
                if (p.x < x0 || p.x > x1)
                    return false;
                bool in = false;
                for (size_t i = 0, j = n - 1; i < n; j = i++)
                {
                    const CHART_POINT& a = profile[i];
                    const CHART_POINT& b = profile[j];
                    if ((a.b > p.y) != (b.b > p.y) && p.z < (b.a - a.a) * (p.y - a.b) / (b.b - a.b) + a.a)
                        in = !in;
                }
                return in;
            });
}

std::vector<CHART_POINT> Stadium(float zFront, float zBack, float yc, float r, float yBottom, float zFlat)
{
    // A track run: two wheels of radius r joined by straight runs, the lower run on the ground.
    std::vector<CHART_POINT> pts;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) // back wheel, from the bottom round to the top
    {
        const float a = -0.5f * kPi + kPi * static_cast<float>(i) / steps;
        pts.push_back(CHART_POINT{zBack + r * std::cos(a), yc + r * std::sin(a)});
    }
    for (int i = 0; i <= steps; ++i) // front wheel, from the top round to the bottom
    {
        const float a = 0.5f * kPi + kPi * static_cast<float>(i) / steps;
        pts.push_back(CHART_POINT{zFront + r * std::cos(a), yc + r * std::sin(a)});
    }
    pts.push_back(CHART_POINT{-zFlat, yBottom});
    pts.push_back(CHART_POINT{zFlat, yBottom});
    return pts;
}

void BuildParts(TANK_BUILD& t)
{
    const mat4 id;
    // Tracks and road wheels on both sides.
    for (int s = -1; s <= 1; s += 2)
    {
        const float x0 = s > 0 ? 96.0f : -150.0f, x1 = s > 0 ? 150.0f : -96.0f;
        AddExtrusion(t, id, Stadium(-250.0f, 250.0f, 46.0f, 44.0f, 0.0f, 190.0f), x0, x1, kTrackBelt,
                     kTrackSide);
        for (int w = 0; w < 5; ++w)
        {
            const float z = -190.0f + 95.0f * static_cast<float>(w);
            // A wheel is a frustum along +x (or -x on the right side) standing out of the track.
            const vec4 turn = QuatAxisAngle(vec(0, 0, 1), s > 0 ? -90.0f : 90.0f);
            const mat4 m = Frame(vec(s > 0 ? 138.0f : -138.0f, 44.0f, z), turn);
            AddFrustum(t, m, 38.0f, 37.0f, 16.0f, 12, kWheelRim, kWheelFace, true, false);
        }
    }
    // Lower hull between the tracks and the upper hull with fenders, glacis and sloped rear.
    AddBox(t, id, vec(-96, 22, -270), vec(96, 92, 275), kHullPlate, true);
    const std::vector<CHART_POINT> upper = {{-300, 86}, {292, 86},   {302, 108},
                                            {282, 146}, {-165, 150}, {-302, 96}};
    AddExtrusion(t, id, upper, -152.0f, 152.0f, kHullPlate, kHullPlate);
    // Fuel drums on the rear fenders and two exhaust boxes on the rear plate.
    for (int s = -1; s <= 1; s += 2)
    {
        const mat4 m = Frame(vec(126.0f * s, 168.0f, 160.0f), QuatAxisAngle(vec(1, 0, 0), 90.0f));
        AddFrustum(t, m, 18.0f, 18.0f, 90.0f, 12, kDrum, kDrum, true, true);
        AddBox(t, id, vec(s * 60.0f - 22.0f, 112, 286), vec(s * 60.0f + 22.0f, 130, 300), kDarkMetal, true);
    }
    // Turret, turned 18 degrees towards the left, with cupola, mantlet and barrel.
    const mat4 turret = Frame(vec(0, 149.0f, -40.0f), QuatAxisAngle(vec(0, 1, 0), 18.0f));
    AddFrustum(t, turret, 104.0f, 86.0f, 62.0f, 8, kTurretPlate, kTurretPlate, true, false);
    AddFrustum(t, turret * Frame(vec(30.0f, 61.0f, 18.0f), vec4(0, 0, 0, 1)), 25.0f, 22.0f, 22.0f, 10,
               kTurretPlate, kTurretPlate, true, false);
    AddBox(t, turret, vec(-30, 10, -122), vec(30, 52, -88), kTurretPlate, true);
    const mat4 barrel = turret * Frame(vec(0, 31.0f, -118.0f), QuatAxisAngle(vec(1, 0, 0), -90.0f));
    AddFrustum(t, barrel, 9.0f, 7.5f, 250.0f, 12, kBarrel, kBarrel, false, false);
    AddFrustum(t, barrel * Frame(vec(0, 248.0f, 0), vec4(0, 0, 0, 1)), 10.0f, 10.0f, 26.0f, 12, kBarrel,
               kDarkMetal, true, false);
}

// Texture detail painted over the base grey at a texel of a chart (a, b in units).
float Detail(const SURFACE_CHART& c, float a, float b, const vec& p)
{
    const float grain =
        0.92f + 0.12f * ValueNoise(p.x * 0.05f + p.z * 0.03f, p.y * 0.05f + p.z * 0.04f, 4096, 7);
    const float edge = std::min(std::min(a, c.width - a), std::min(b, c.height - b));
    switch (c.kind)
    {
    case kTrackBelt:
    {
        // Cleats across the belt every 17 units.
        const float cleat = std::fabs(std::fmod(a, 17.0f) - 8.5f);
        return (cleat < 3.0f ? 0.32f : 0.46f) * grain;
    }
    case kTrackSide:
        return 0.35f * grain;
    case kWheelRim:
        return 0.3f * grain;
    case kWheelFace:
    {
        const float r = 0.5f * c.width;
        const float d = std::sqrt((a - r) * (a - r) + (b - r) * (b - r)) / r;
        if (d > 0.8f)
            return 0.28f; // rubber tyre
        if (d < 0.22f)
            return 0.55f; // hub
        const float spoke = std::cos(std::atan2(b - r, a - r) * 6.0f);
        return (spoke > 0.85f ? 0.62f : 0.8f) * grain;
    }
    case kBarrel:
        return 0.78f * grain;
    case kDrum:
    {
        const float band = std::fabs(std::fmod(b, 30.0f) - 15.0f);
        return (band > 13.5f ? 0.6f : 0.8f) * grain;
    }
    case kDarkMetal:
        return 0.35f * grain;
    default:
        break;
    }
    // Armour plates: weld seams and rivets along the edges, panel lines, grime low down.
    float v = 0.8f * grain;
    if (edge < 2.0f)
        v *= 0.72f;
    if (edge > 5.0f && edge < 8.0f)
    {
        const float along = std::fabs(std::fmod(a + b, 24.0f) - 12.0f);
        if (along < 1.8f)
            v *= 0.6f;
    }
    if (std::fabs(std::fmod(a, 140.0f) - 70.0f) > 69.0f && c.width > 200.0f)
        v *= 0.7f;
    v *= 0.8f + 0.2f * SmoothStep(20.0f, 140.0f, p.y);
    // The turret number "214" on the turret's flat sides (white paint).
    if (c.kind == kTurretPlate && c.width > 400.0f)
    {
        const float seg = c.width / 8.0f;
        const int face = static_cast<int>(a / seg);
        if (face == 2 || face == 5) // the side plates towards the front
        {
            const float u = (a - face * seg) / seg, h = b / c.height;
            // Seven-segment digits 2, 1, 4 across the middle of the plate.
            const int digits[3] = {2, 1, 4};
            static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                        0x6D, 0x7D, 0x07, 0x7F, 0x6F};
            for (int d = 0; d < 3; ++d)
            {
                const float x0 = 0.2f + d * 0.22f, x1 = x0 + 0.15f;
                if (u < x0 || u > x1 || h < 0.25f || h > 0.75f)
                    continue;
                const float lx = (u - x0) / (x1 - x0), ly = (h - 0.25f) / 0.5f;
                const unsigned char s = kSegments[digits[d]];
                const float t = 0.16f;
                const bool top = ly > 1 - t, mid = std::fabs(ly - 0.5f) < t * 0.5f, bot = ly < t;
                const bool left = lx<t * 1.2f, right = lx> 1 - t * 1.2f;
                const bool upper = ly > 0.5f, lower = ly < 0.5f;
                const bool on = ((s & 0x01) && top) || ((s & 0x02) && right && upper) ||
                                ((s & 0x04) && right && lower) || ((s & 0x08) && bot) ||
                                ((s & 0x10) && left && lower) || ((s & 0x20) && left && upper) ||
                                ((s & 0x40) && mid);
                if (on)
                    return 1.3f;
            }
        }
    }
    return v;
}

void Bake(const TANK_BUILD& t, float density, GEN_IMAGE& image)
{
    COccupancyGrid grid(vec(-170, -2, -520), vec(170, 260, 330), 4.0f);
    for (const PART& p : t.parts)
    {
        // Model-space bounds of the part's box, for the cells to test.
        vec lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (int i = 0; i < 8; ++i)
        {
            const vec c((i & 1) ? p.hi.x : p.lo.x, (i & 2) ? p.hi.y : p.lo.y, (i & 4) ? p.hi.z : p.lo.z);
            const vec w = TransformPoint(p.toModel, c);
            lo = vec(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
            hi = vec(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
        }
        const PART* part = &p;
        grid.Fill(lo, hi, [part](const vec& q) { return part->inside(TransformPoint(part->fromModel, q)); });
    }
    image = GEN_IMAGE(kAtlasSize, kAtlasSize, 3);
    PaintPixels(image, [](float, float) { return vec(0.5f, 0.5f, 0.5f); });
    const float step = 6.0f; // occlusion samples every 6 units, interpolated in between
    for (const SURFACE_CHART& c : t.charts)
    {
        const int ga = static_cast<int>(std::ceil(c.width / step)) + 1,
                  gb = static_cast<int>(std::ceil(c.height / step)) + 1;
        std::vector<float> ao(static_cast<size_t>(ga) * gb);
        for (int j = 0; j < gb; ++j)
            for (int i = 0; i < ga; ++i)
            {
                vec p, n;
                c.surface(std::min(c.width, i * step), std::min(c.height, j * step), p, n);
                ao[static_cast<size_t>(j) * ga + i] = grid.Openness(p, n, 70.0f, 0.0f);
            }
        const int w = static_cast<int>(std::ceil(c.width * density)) + 1,
                  h = static_cast<int>(std::ceil(c.height * density)) + 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const float a = std::min(c.width, x / density), b = std::min(c.height, y / density);
                const float fa = a / step, fb = b / step;
                const int i0 = std::min(ga - 1, static_cast<int>(fa)),
                          j0 = std::min(gb - 1, static_cast<int>(fb));
                const int i1 = std::min(ga - 1, i0 + 1), j1 = std::min(gb - 1, j0 + 1);
                const float ta = fa - i0, tb = fb - j0;
                const float top = ao[j0 * ga + i0] + (ao[j0 * ga + i1] - ao[j0 * ga + i0]) * ta;
                const float bottom = ao[j1 * ga + i0] + (ao[j1 * ga + i1] - ao[j1 * ga + i0]) * ta;
                const float open = top + (bottom - top) * tb;
                vec p, n;
                c.surface(a, b, p, n);
                const float shade = Detail(c, a, b, p) * (0.3f + 0.7f * open);
                const int px = c.x + x, py = c.y + y;
                if (px < kAtlasSize && py < kAtlasSize)
                    image.Set(px, py, vec(0.93f, 0.94f, 0.9f) * shade);
            }
    }
}
} // namespace

void BuildTank(GEN_MODEL& model, GEN_IMAGE& texture)
{
    TANK_BUILD t;
    BuildParts(t);
    const float density = PackCharts(t.charts, kAtlasSize, 3);
    model.materials.push_back(GEN_MATERIAL{"T34_ao", kTankTexture});
    model.meshes.emplace_back();
    GEN_MESH& mesh = model.meshes.back();
    mesh.name = "T34_hull";
    mesh.material = 0;
    EmitCharts(t.charts, density, kAtlasSize, mesh);
    Bake(t, density, texture);
}
