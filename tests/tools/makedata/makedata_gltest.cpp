// The generated models drawn on a real GL context with the demo's own shader files: every program
// builds, each model drawn alone with its program covers a sensible part of the frame, the morph
// targets change the silhouette and the character's pose reaches the skinning shader.
#include "anim/animated_skeleton.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "anim/morph_target.h"
#include "generated_data.h"
#include "render/renderer.h"
#include "render/shader_program.h"
#include "render/texture_buffer.h"
#include "render/texture_manager.h"
#include "render/uniform_buffer.h"
#include "support/gl_test_context.h"
#include "support/temp_dir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace gendata;

namespace
{
// The context, the viewport and the read-back all use this size, so a mask has 200 * 150 = 30000
// entries, one for each pixel.
constexpr int kWidth = 200;
constexpr int kHeight = 150;

GLTestContext& Context()
{
    // Created on first use and shared by all tests of the process.
    static GLTestContext context(kWidth, kHeight);
    return context;
}

// The frame's pixels that differ from the clear colour.
std::vector<bool> Covered()
{
    glFinish();
    const std::vector<uint8_t> px = Context().ReadPixels(0, 0, kWidth, kHeight);
    std::vector<bool> mask(static_cast<size_t>(kWidth) * kHeight);
    const int clear[3] = {51, 128, 178}; // the renderer's clear colour (0.2, 0.5, 0.7)
    for (size_t i = 0; i < mask.size(); ++i)
    {
        int diff = 0;
        // The channel that differs most decides. A pixel of (51, 128, 179) is off by 1 and stays
        // background, which absorbs rounding of the clear colour. A model pixel within 6 of it in
        // all three channels is missed.
        for (int c = 0; c < 3; ++c)
            diff = std::max(diff, std::abs(px[i * 4 + c] - clear[c]));
        mask[i] = diff > 6;
    }
    return mask;
}

// The share of set pixels, from 0 to 1: 3000 of 30000 give 0.1. The mask must not be empty.
float Fraction(const std::vector<bool>& mask)
{
    size_t n = 0;
    for (bool b : mask)
        n += b ? 1 : 0;
    return static_cast<float>(n) / static_cast<float>(mask.size());
}

// The share of pixels covered in one mask but not in the other. A moved shape counts twice, where
// it left and where it arrived; a change of shading inside the outline does not count. b must be
// at least as long as a.
float Difference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return static_cast<float>(n) / static_cast<float>(a.size());
}

// A view from eye towards target with the world's up, like the demo's camera.
mat4 LookAt(const vec& eye, const vec& target)
{
    vec f = target - eye;
    f.Normalize();
    // The cross product vanishes when the view points straight up or down, so eye and target must
    // differ in more than height.
    vec r = Cross(f, vec(0, 1, 0));
    r.Normalize();
    const vec u = Cross(r, f);
    mat4 m;
    // The view space looks along its negative z axis, hence the negated forward vector in the
    // third row.
    const float rows[9] = {r.x, r.y, r.z, u.x, u.y, u.z, -f.x, -f.y, -f.z};
    m.SetRotationRows(rows);
    m.Translate(vec(-eye.x, -eye.y, -eye.z));
    return m;
}

// A view that frames the box [lo, hi] from the front-left, above.
mat4 Framing(const vec& lo, const vec& hi)
{
    const vec centre = (lo + hi) * 0.5f;
    const float radius = (hi - lo).Length() * 0.5f;
    vec dir(0.55f, 0.45f, 0.7f);
    dir.Normalize();
    // The distance is the radius over tan 30 degrees plus 15 percent, so a sphere around the box
    // fits a 60 degree view with some margin. A radius of 10 puts the eye about 19.9 from the
    // centre.
    return LookAt(centre + dir * (radius / std::tan(30.0f * 0.0174533f) * 1.15f), centre);
}

// Bounds of the untransformed vertices; a caller that scales the model must scale the box too.
// Meshes that are not CMeshGeom are skipped, and if none is left the box stays inverted, with lo
// at 1e30 and hi at -1e30.
void StaticBounds(const CMODEL& m, vec& lo, vec& hi)
{
    lo = vec(1e30f, 1e30f, 1e30f);
    hi = vec(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < m.GetGeometryCount(); ++i)
    {
        const auto* mesh = dynamic_cast<const CMeshGeom*>(m.GetMeshes()[static_cast<size_t>(i)]);
        if (!mesh)
            continue;
        for (const VERTEX_POS_UV& v : mesh->GetVertices())
        {
            lo = vec(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = vec(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
    }
}

// Every test gets a fresh data folder and newly created programs, while the GL context, the
// renderer and the texture manager are shared. SetUp generates the data and adds the shaders,
// Begin starts a frame, and the draw helpers return its mask.
struct GeneratedModelsGL : ::testing::Test
{
    TempDir dir;
    CShaderProgram skinned, morph, color;

    void SetUp() override
    {
        ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
        ASSERT_TRUE(RunMakedata(dir.Path())) << "makedata did not run (is it built?)";
        std::error_code ec;
        std::filesystem::copy(
            std::string(ANIM_SOURCE_DIR) + "/shaders", dir.Path() + "/shaders",
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        CRenderer& r = CRenderer::Instance();
        // The renderer is a single instance on a shared context, so Init runs once per process
        // although SetUp runs for every test.
        static bool initialised = false;
        if (!initialised)
        {
            initialised = true;
            r.Init();
        }
        r.SetViewport(kWidth, kHeight);
        skinned.Create("skinned.frag", "skinned.vert");
        morph.Create("morph.frag", "morph.vert");
        color.Create("color_model.frag", "color_model.vert");
        // Errors recorded during the setup are discarded here, so the counts in TearDown belong to
        // the test itself.
        Context().ClearErrors();
    }

    void TearDown() override
    {
        EXPECT_EQ(Context().ErrorCount(), 0) << (Context().Errors().empty() ? "" : Context().Errors()[0]);
        EXPECT_EQ(Context().DrainGLErrors(), 0);
        // The log is checked as well, since a problem can be logged without raising a GL error.
        // The message after << is evaluated only on failure, so front() is not called on an empty
        // list.
        const std::vector<std::string> errors = LogErrors();
        EXPECT_TRUE(errors.empty()) << errors.front();
        // The manager outlives the fixture; releasing it keeps this test's textures from carrying
        // over into the next one.
        CTextureManager::Instance().Release();
    }

    // Clears the frame, so a mask shows only what is drawn afterwards. It leaves the default
    // program in use; callers that need another one must select it after this call.
    void Begin(const mat4& view)
    {
        CRenderer& r = CRenderer::Instance();
        r.Clear();
        r.GetDefaultProgram().Use();
        r.GetModelView() = view;
        r.UploadModelView();
        r.UploadProjection();
    }

    std::vector<bool> DrawCharacter(CMODEL& m, float seconds)
    {
        CAnimatedSkeleton* s = m.GetAnimatedSkeleton();
        // The pose is updated before the draw, and the camera is fixed, so two masks from this
        // method differ only through the pose. The model must have an animated skeleton.
        s->Update(seconds);
        Begin(LookAt(vec(150, 150, 260), vec(0, 95, 0)));
        skinned.Use();
        m.DrawSkinned();
        return Covered();
    }

    // Loads the morph mesh and sets it up as the demo does: targets in a buffer texture, the
    // program's uniforms, the weight block on binding point 2.
    void PrepareMorph(CMODEL& m)
    {
        ASSERT_TRUE(m.Load("morph1.xq2"));
        auto* mesh = static_cast<CMeshGeom*>(m.GetMeshes().front());
        CMorphTargetData data;
        ASSERT_TRUE(data.Load("targets.xq2morph", mesh->GetVertexCount()));
        auto buffer = std::make_unique<OGL_TEXTURE_BUFFER>(GL_RGBA32F);
        // One texel for each vertex of each target: 100 vertices and 4 targets would make 400.
        buffer->Upload(mesh->GetVertexCount() * data.GetTargetCount(), data.GetData(), GL_STATIC_DRAW);
        // The mesh takes over the buffer here; DrawMorph gets it back through GetMorphData to bind
        // it.
        mesh->SetMorphData(std::move(buffer));
        weights = std::make_unique<OGL_UNIFORM_BUFFER>(2, 80);
        weights->Allocate(nullptr, GL_DYNAMIC_DRAW);
        weights->BindRange();
        // Uniforms are set on the program in use, so this has to come first.
        morph.Use();
        morph.SetUniform1i("blend_shapes_count", data.GetTargetCount());
        morph.SetUniform1i("vert_count", mesh->GetVertexCount());
        // Texture unit 1, the one DrawMorph binds the target buffer to.
        morph.SetUniform1i("buffer", 1);
        morph.BindUniformBlock(*weights, "blend_shapes");
        targetCount = data.GetTargetCount();
    }

    // Draws the morph model scaled by 2 about the origin (as the demo does) with the given weights,
    // framed where the scaling puts it.
    std::vector<bool> DrawMorph(CMODEL& m, const float w[4])
    {
        // 20 floats are the 80 bytes the uniform buffer was made with. The weights fill the first
        // four and the rest stay 0.
        float block[20] = {};
        for (int i = 0; i < 4; ++i)
            block[i] = w[i];
        weights->Update(0, sizeof block, block);
        vec lo, hi;
        StaticBounds(m, lo, hi);
        Begin(Framing(lo * 2.0f, hi * 2.0f));
        morph.Use();
        CRenderer& r = CRenderer::Instance();
        r.ActiveTexture(GL_TEXTURE1);
        static_cast<CMeshGeom*>(m.GetMeshes().front())->GetMorphData()->Bind();
        // Unit 0 is made active again before the draw, so later texture binds do not replace the
        // targets on unit 1.
        r.ActiveTexture(GL_TEXTURE0);
        // The transform is kept in the model, so without the reset a second call would scale by 4
        // instead of 2.
        m.GetTransform().Identity();
        m.GetTransform().Scale(2, 2, 2);
        m.Draw();
        return Covered();
    }

    std::unique_ptr<OGL_UNIFORM_BUFFER> weights; // binding point 2, 80 bytes, made once the context exists
    int targetCount = 0;
};

} // namespace

TEST_F(GeneratedModelsGL, TheDemoShaderFilesBuild)
{
    EXPECT_TRUE(skinned.IsLinked());
    EXPECT_TRUE(morph.IsLinked());
    EXPECT_TRUE(color.IsLinked());
    EXPECT_TRUE(CRenderer::Instance().GetDefaultProgram().IsLinked());
    EXPECT_FALSE(std::filesystem::exists("SHADER_ERRORS"));
}

TEST_F(GeneratedModelsGL, TheEnvironmentFillsTheViewFromTheCamerasStartButLeavesSky)
{
    // From the camera's first position, looking along +Z as the demo's camera does.
    CMODEL scene;
    ASSERT_TRUE(scene.Load("scena.xq2"));
    // The target is 1000 units ahead on z; only the direction matters.
    Begin(LookAt(vec(142, 388, 596.4f), vec(142, 388, 1596.4f)));
    CRenderer::Instance().GetDefaultProgram().Use();
    scene.Draw();
    const float f = Fraction(Covered());
    EXPECT_GT(f, 0.4f);
    // At least 2 percent of the frame, 600 pixels, has to keep the clear colour.
    EXPECT_LT(f, 0.98f);
}

TEST_F(GeneratedModelsGL, TheCharacterDrawnAloneWithTheSkinnedProgramCoversPartOfTheFrame)
{
    CMODEL character;
    ASSERT_TRUE(character.Load("mocap2.xq2"));
    character.GetAnimatedSkeleton()->AddAnimation("walk.xqa", 0);
    character.GetAnimatedSkeleton()->PlayAnimation(0);
    const float f = Fraction(DrawCharacter(character, 0.25f));
    // The lower bound fails when almost nothing is drawn, the upper one when the mesh is stretched
    // over the frame, as wrong bone matrices can do.
    EXPECT_GT(f, 0.03f);
    EXPECT_LT(f, 0.6f);
}

TEST_F(GeneratedModelsGL, TheMorphMeshDrawnAloneWithTheMorphProgramCoversPartOfTheFrame)
{
    CMODEL ball;
    PrepareMorph(ball);
    const float none[4] = {0, 0, 0, 0};
    const float f = Fraction(DrawMorph(ball, none));
    EXPECT_GT(f, 0.08f);
    EXPECT_LT(f, 0.8f);
}

TEST_F(GeneratedModelsGL, EachMorphTargetChangesTheSilhouette)
{
    CMODEL ball;
    PrepareMorph(ball);
    // The weights below assume four targets. targetCount stays 0 if PrepareMorph stopped early, so
    // this ends the test in that case as well.
    ASSERT_EQ(targetCount, 4);
    const float none[4] = {0, 0, 0, 0};
    const std::vector<bool> base = DrawMorph(ball, none);
    EXPECT_GT(Fraction(base), 0.03f);
    std::vector<std::vector<bool>> shapes;
    for (int t = 0; t < 4; ++t)
    {
        float w[4] = {0, 0, 0, 0};
        w[t] = 1.0f;
        shapes.push_back(DrawMorph(ball, w));
        EXPECT_GT(Difference(base, shapes.back()), 0.01f) << "target " << t;
        // Each target is also compared with the earlier ones, six pairs in all. Two equal targets
        // would both differ from the base and be caught only here.
        for (int u = 0; u < t; ++u)
            EXPECT_GT(Difference(shapes[static_cast<size_t>(u)], shapes.back()), 0.01f) << u << " vs " << t;
    }
}

// Disabled until makedata's main lists GenerateTankData among its generators.
TEST_F(GeneratedModelsGL, TheTankDrawnAloneWithTheColourProgramCoversPartOfTheFrame)
{
    CMODEL tank;
    ASSERT_TRUE(tank.Load("T34_ao.xq2"));
    vec lo, hi;
    StaticBounds(tank, lo, hi);
    Begin(Framing(lo, hi));
    color.Use();
    CRenderer::Instance().SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    tank.Draw();
    const std::vector<bool> green = Covered();
    EXPECT_GT(Fraction(green), 0.08f);
    EXPECT_LT(Fraction(green), 0.8f);
    // The tint reaches the pixels: green dominates where the tank is drawn.
    const std::vector<uint8_t> px = Context().ReadPixels(0, 0, kWidth, kHeight);
    size_t greener = 0, covered = 0;
    for (size_t i = 0; i < green.size(); ++i)
        if (green[i])
        {
            ++covered;
            greener += px[i * 4 + 1] > px[i * 4] && px[i * 4 + 1] > px[i * 4 + 2] ? 1 : 0;
        }
    // More than nine tenths of the covered pixels must be greener than they are red or blue: of
    // 10000, at least 9001. With nothing covered, 0 > 0 fails too.
    EXPECT_GT(greener * 10, covered * 9);
}

TEST_F(GeneratedModelsGL, TheWalkMovesTheSkinnedCharacter)
{
    CMODEL character;
    ASSERT_TRUE(character.Load("mocap2.xq2"));
    character.GetAnimatedSkeleton()->AddAnimation("walk.xqa", 0);
    character.GetAnimatedSkeleton()->PlayAnimation(0);
    const std::vector<bool> a = DrawCharacter(character, 0.05f);
    const std::vector<bool> b = DrawCharacter(character, 0.45f); // half a step later
    // 0.005 of the frame is 150 pixels, a small bound because only the outline counts and the
    // limbs overlap the body.
    EXPECT_GT(Difference(a, b), 0.005f);
}
