// Pixels of chosen frames of the scene: each of the character, the morph mesh and the tank covers
// the screen area its placement projects to (found as the pixels that change when only that model
// is hidden, with animation time frozen), and the frame-rate line sits in the lower-left corner.
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "core/virtual_keys.h"
#include "render/font.h"
#include "render/renderer.h"
#include "scene_fixture.h"
#include "support/tolerances.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace scene_test;

namespace
{
struct BOX
{
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;

    void Add(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool Empty() const { return x0 > x1; }
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    BOX Grown(float by) const { return BOX{x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// The changed pixels between two frames: their count, their bounding box, and how many fall inside
// an expected box.
struct MASK
{
    int count = 0;
    int inside = 0;
    BOX box;
    double sum[3] = {0, 0, 0}; // colour of the first frame over the changed pixels

    vec Mean() const
    {
        const double n = count > 0 ? count : 1;
        return vec(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                   static_cast<float>(sum[2] / n));
    }
};

MASK Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const BOX& expected)
{
    MASK m;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
            const int d =
                std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
            if (d <= 24)
                continue;
            ++m.count;
            for (int c = 0; c < 3; ++c)
                m.sum[c] += a[i + c];
            m.box.Add(static_cast<float>(x), static_cast<float>(y));
            if (expected.Contains(static_cast<float>(x), static_cast<float>(y)))
                ++m.inside;
        }
    return m;
}

void SetHidden(CMODEL* model, bool hidden)
{
    for (CMeshBase* mesh : model->GetMeshes())
    {
        if (mesh->Kind() == MESH_KIND::GEOM)
            static_cast<CMeshGeom*>(mesh)->SetHidden(hidden);
        else if (mesh->Kind() == MESH_KIND::GEOM_SKINNED)
            static_cast<CMeshGeomSkinned*>(mesh)->SetHidden(hidden);
    }
}

// Model-space bounds of the drawable meshes' vertices (the bind pose for a skinned mesh).
bool ModelBounds(const CMODEL& model, vec& lo, vec& hi)
{
    lo = vec(FLT_MAX);
    hi = vec(-FLT_MAX);
    auto add = [&](float x, float y, float z)
    {
        lo.Set(std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z));
        hi.Set(std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z));
    };
    for (const CMeshBase* mesh : model.GetMeshes())
    {
        if (mesh->Kind() == MESH_KIND::GEOM)
            for (const VERTEX_POS_UV& v : static_cast<const CMeshGeom*>(mesh)->GetVertices())
                add(v.x, v.y, v.z);
        else if (mesh->Kind() == MESH_KIND::GEOM_SKINNED)
            for (const VERTEX_SKINNED& v : static_cast<const CMeshGeomSkinned*>(mesh)->GetVertices())
                add(v.x, v.y, v.z);
    }
    return lo.x <= hi.x;
}

// How far (model units) a walking or running pose, and the skeleton lines that show when the body
// is hidden, reach beyond the character's bind pose.
const float kStride = 45.0f;

class ScenePixels : public SceneGL
{
protected:
    // The scene at a chosen state, the free camera parked, and time frozen from then on.
    void Prepare(int frames)
    {
        ASSERT_TRUE(StartScene());
        RunFrames(frames);
        CInput::Instance().PressKey(VK_F2);
        RunFrames(1);
        ASSERT_TRUE(scene->IsFreeCamera());
        FreezeTime();
        RunFrames(1); // the morph weights are uploaded a frame late: let them catch up
    }

    // The eye at position looking at target, world up kept upwards.
    void LookAt(const vec& position, const vec& target)
    {
        CCamera& c = scene->GetCamera();
        c.position = position;
        c.forward = target - position;
        c.forward.Normalize();
        c.right = Cross(c.forward, vec(0, 1, 0));
        c.right.Normalize();
        c.up = Cross(c.right, c.forward);
        c.up.Normalize();
    }

    // The centre of the model's bounds in the world, by its current transform, and their size.
    vec WorldCentre(const CMODEL& model, float* size = nullptr) const
    {
        vec lo, hi;
        if (!ModelBounds(model, lo, hi))
            return vec();
        const mat4& t = model.GetTransform();
        if (size)
            *size = (TransformPoint(t, hi) - TransformPoint(t, lo)).Length();
        return TransformPoint(t, (lo + hi) * 0.5f);
    }

    // The eye placed to see the morph mesh whole from the front (+Z side).
    void LookAtMorphMesh()
    {
        float size = 0.0f;
        const vec centre = WorldCentre(*scene->GetMorphModel(), &size);
        LookAt(centre + vec(0, 0.1f * size, 2.5f * size), centre);
    }

    // Window pixel of a world point with the camera's view (origin bottom-left); false behind the eye.
    bool Project(const vec& p, float& x, float& y) const
    {
        const mat4 m = CRenderer::Instance().GetProjection() * scene->GetCamera().GetViewMatrix();
        const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        if (cw <= 0.0f)
            return false;
        x = (cx / cw + 1.0f) * 0.5f * kWidth;
        y = (cy / cw + 1.0f) * 0.5f * kHeight;
        return true;
    }

    // The screen box of the model's bounds, widened by slack model units (a pose reaching beyond the
    // bind pose), placed by its transform.
    BOX ProjectedBounds(const CMODEL& model, float slack = 0.0f) const
    {
        BOX box;
        vec lo, hi;
        if (!ModelBounds(model, lo, hi))
            return box;
        lo += vec(-slack);
        hi += vec(slack);
        for (int corner = 0; corner < 8; ++corner)
        {
            const vec local(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
            float x = 0, y = 0;
            if (Project(TransformPoint(model.GetTransform(), local), x, y))
                box.Add(x, y);
        }
        return box;
    }

    std::vector<std::uint8_t> Frame()
    {
        RunFrames(1);
        glFinish();
        return Context().ReadPixels(0, 0, kWidth, kHeight);
    }

    // The frame with the model shown and with it hidden differ inside its projected box and barely
    // anywhere else; the box's centre lies inside the changed area.
    MASK ExpectModelAtItsPlace(CMODEL* model, float slack, const char* what)
    {
        MASK mask;
        SCOPED_TRACE(what);
        EXPECT_NE(model, nullptr);
        if (!model)
            return mask;
        const std::vector<std::uint8_t> shown = Frame();
        SetHidden(model, true);
        const std::vector<std::uint8_t> hidden = Frame();
        SetHidden(model, false);
        const float margin = 4.0f; // pixels: rasterisation, point sprites
        const BOX expected = ProjectedBounds(*model, slack);
        EXPECT_FALSE(expected.Empty());
        mask = Difference(shown, hidden, expected.Grown(margin));
        if (const char* dump = std::getenv("SCENE_PIXELS_DUMP"))
        {
            FILE* f = std::fopen((std::string(dump) + "/" + what + ".rgba").c_str(), "wb");
            std::fwrite(shown.data(), 1, shown.size(), f);
            std::fwrite(hidden.data(), 1, hidden.size(), f);
            std::fclose(f);
            std::printf("box %g %g %g %g\n", expected.x0, expected.y0, expected.x1, expected.y1);
        }
        EXPECT_GT(mask.count, 300) << "the model covers a visible area";
        EXPECT_GE(mask.inside, mask.count * 98 / 100) << "changed pixels outside the projected box";
        const float cx = 0.5f * (expected.x0 + expected.x1), cy = 0.5f * (expected.y0 + expected.y1);
        EXPECT_TRUE(mask.box.Grown(margin).Contains(cx, cy))
            << "projected centre " << cx << "," << cy << " changed area " << mask.box.x0 << "," << mask.box.y0
            << " - " << mask.box.x1 << "," << mask.box.y1;
        EXPECT_EQ(GLErrors(), 0);
        return mask;
    }
};
} // namespace

TEST_F(ScenePixels, CharacterIsDrawnWhereItsPathPutsIt)
{
    Prepare(64);
    const vec at = scene->GetCharacterPosition();
    LookAt(at + vec(250, 120, 250), at + vec(0, 90, 0));
    ExpectModelAtItsPlace(scene->GetCharacterModel(), kStride, "character");
}

TEST_F(ScenePixels, CharacterStillStandsWhereItWalkedLater)
{
    Prepare(64 * 7); // running since 5 s
    const vec at = scene->GetCharacterPosition();
    LookAt(at + vec(-200, 150, -300), at + vec(0, 90, 0));
    ExpectModelAtItsPlace(scene->GetCharacterModel(), kStride, "character");
}

TEST_F(ScenePixels, MorphMeshIsDrawnAtTheOriginScaledTwice)
{
    Prepare(64 + 32);
    ASSERT_NE(scene->GetMorphModel(), nullptr);
    LookAtMorphMesh();
    ExpectModelAtItsPlace(scene->GetMorphModel(), 0.0f, "morph mesh");
    const mat4& t = scene->GetMorphModel()->GetTransform();
    EXPECT_FLOAT_EQ(t.At(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(t.At(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(t.At(2, 2), 2.0f);
    EXPECT_VEC_NEAR(t.GetTranslation(), vec(0, 0, 0), 0.0f);
}

TEST_F(ScenePixels, MorphMeshChangesShapeAsItsTargetFadesIn)
{
    Prepare(2);
    ASSERT_NE(scene->GetMorphModel(), nullptr);
    LookAtMorphMesh();
    const std::vector<std::uint8_t> rest = Frame();
    // Time runs again: one and a half seconds later target 1 is half faded in.
    Ticks() = 0;
    SetPerformanceCounterSource(&ReadTicks, static_cast<std::int64_t>(kFramesPerSecond));
    *timer = CTimer();
    RunFrames(96);
    FreezeTime();
    RunFrames(1);
    LookAtMorphMesh();
    const std::vector<std::uint8_t> morphed = Frame();
    const MASK mask = Difference(rest, morphed, ProjectedBounds(*scene->GetMorphModel()).Grown(40.0f));
    EXPECT_GT(mask.count, 200) << "the shape changed";
}

TEST_F(ScenePixels, TankIsDrawnInItsColourAtItsPlace)
{
    Prepare(160); // 2.5 s of colour time: green
    ASSERT_NE(scene->GetTank().model, nullptr);
    EXPECT_VEC_NEAR(scene->GetTank().color, vec(0, 1, 0), 0.02f);
    const vec at = scene->GetTank().model->GetTransform().GetTranslation();
    LookAt(at + vec(600, 350, 600), at);
    const MASK mask = ExpectModelAtItsPlace(scene->GetTank().model, 0.0f, "tank");
    const vec mean = mask.Mean();
    EXPECT_GT(mean.y, mean.x * 1.3f) << "green over red: " << mean.x << "," << mean.y << "," << mean.z;
    EXPECT_GT(mean.y, mean.z * 1.3f) << "green over blue";
}

TEST_F(ScenePixels, FrameRateLineSitsInTheLowerLeftCorner)
{
    Prepare(2);
    // Look up into the empty sky, so the line stands on a plain background.
    LookAt(vec(0, 300, 0), vec(0, 2000, 300));
    const std::vector<std::uint8_t> a = Frame();
    ASSERT_STREQ(CFont::GetText(), "FPS 536870912.000000");
    // The same frame at half the rate changes only the digits, which keep their number.
    SetFrozenRate(2);
    const std::vector<std::uint8_t> b = Frame();
    ASSERT_STREQ(CFont::GetText(), "FPS 268435456.000000");

    const int advance = 13, glyph = 16;
    const BOX digits{4.0f * advance, 0.0f, 13.0f * advance, static_cast<float>(glyph)};
    const MASK mask = Difference(a, b, digits.Grown(1.0f));
    EXPECT_GT(mask.count, 40);
    EXPECT_EQ(mask.inside, mask.count) << "only the digits' cells change";
    EXPECT_GE(mask.box.x0, 4.0f * advance - 1.0f) << "\"FPS \" stays";
    // Something is written in the first cells: they differ from the sky just above the line.
    int written = 0;
    for (int x = 0; x < 3 * advance; ++x)
        for (int y = 0; y < glyph; ++y)
        {
            const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
            const size_t sky = (static_cast<size_t>(glyph + 20) * kWidth + x) * 4;
            if (std::abs(a[i] - a[sky]) + std::abs(a[i + 1] - a[sky + 1]) + std::abs(a[i + 2] - a[sky + 2]) >
                60)
                ++written;
        }
    EXPECT_GT(written, 40) << "the letters F, P, S";
}
