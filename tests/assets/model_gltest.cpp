// Meshes and models on a real GL context: buffer sizes and attribute layouts of the three vertex
// layouts, a static triangle drawn with its material texture (pixels read back), a skinned mesh that
// follows its bone matrix, hidden meshes, and the GL names a model gives back on Release.
#include "anim/animated_skeleton.h"
#include "assets/material.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "assets/vertex_array.h"
#include "model_fixtures.h"
#include "core/debug_draw_interface.h"
#include "render/renderer.h"
#include "render/shader_program.h"
#include "render/texture_buffer.h"
#include "render/texture_manager.h"
#include "support/gl_test_context.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/stat.h>

using namespace fixtures;

namespace
{
// Used for both width and height, so At can scale x and y alike.
constexpr int kSize = 64;

// One context and one renderer for the whole test program: GL objects of the process-wide renderer
// and texture cache belong to the context they were made in.
GLTestContext& Context()
{
    // Built on the first call and kept until the program ends. If no context can be made, the
    // renderer is left alone and SetUp fails with the reason.
    static GLTestContext context(kSize, kSize);
    static bool initialised = false;
    if (context.Ok() && !initialised)
    {
        // Set before the work starts, so Init runs once however many tests call Context.
        initialised = true;
        CRenderer& r = CRenderer::Instance();
        r.Init(); // its shader files are absent here; the errors are logged and ignored
        r.SetViewport(kSize, kSize);
        // With an identity projection and model-view, model coordinates are normalised device
        // coordinates, so the pixel probes can be worked out from the vertices directly.
        r.GetProjection().Identity();
        r.UploadProjection();
        context.ClearErrors();
    }
    return context;
}

// Goes in front of both vertex shaders, which use modelView and projection without declaring them.
// The std140 layout fixes the offsets: modelView at byte 0 and projection at 64.
const char* kGlobalBlock = "layout(std140) uniform GlobalUni { mat4 modelView; mat4 projection; };\n";

// Locations 0 and 1 must agree with the attribute layout the vertex arrays set up: three floats at
// offset 0 and two at offset 12.
const char* kStaticVert =
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec2 uv;\n"
    "out vec2 texCoord;\n"
    "void main() { texCoord = uv; gl_Position = projection * modelView * vec4(position, 1.0); }\n";

// Blends up to four bone matrices by weight. Bone numbers arrive as floats and are converted, then
// clamped to 0 to 31 so that an index cannot leave the array. An unused slot has weight 0 and adds
// nothing, whatever bone it names.
const char* kSkinnedVert =
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec2 uv;\n"
    "layout(location = 2) in vec4 weights;\n"
    "layout(location = 3) in vec4 boneIndices;\n"
    "uniform mat4 bones[32];\n"
    "out vec2 texCoord;\n"
    "void main() {\n"
    "  vec4 p = vec4(position, 1.0);\n"
    "  vec4 s = vec4(0.0);\n"
    "  for (int i = 0; i < 4; ++i) s += weights[i] * (bones[clamp(int(boneIndices[i]), 0, 31)] * p);\n"
    "  texCoord = uv;\n"
    "  gl_Position = projection * modelView * s;\n"
    "}\n";

const char* kTexturedFrag = "in vec2 texCoord;\n"
                            "uniform sampler2D decalMap;\n"
                            "out vec4 colour;\n"
                            "void main() { colour = texture(decalMap, texCoord); }\n";

// A 2 x 2 uncompressed TGA of one colour.
std::string SolidTGA(uint8_t r, uint8_t g, uint8_t b)
{
    // An 18-byte header, zero except for the fields set below. Width and height are 16-bit
    // little-endian, so writing the low byte is enough for 2.
    std::string t(18, '\0');
    t[2] = 2;   // true colour
    t[12] = 2;  // width
    t[14] = 2;  // height
    t[16] = 24; // bits per pixel
    // TGA stores the channels as blue, green, red, hence the reversed order. Four pixels of three
    // bytes bring the file to 30 bytes.
    for (int i = 0; i < 4; ++i)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    return t;
}

struct ModelGLTest : ::testing::Test
{
    TempDir dir;
    // The programs are constructed before SetUp, which for the first test means before Context has
    // been called. Their GL work therefore waits for Create, after the context check.
    CShaderProgram staticProgram;
    CShaderProgram skinnedProgram;

    void SetUp() override
    {
        ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
        // The directories have to exist before the files are written into them. Both paths are
        // relative, so they land in the temporary directory as long as it is the working
        // directory.
        ASSERT_EQ(mkdir("shaders", 0755), 0);
        ASSERT_EQ(mkdir("textury", 0755), 0);
        // GLSL wants the #version line before any declaration, so it is put ahead of the uniform
        // block.
        const std::string header = std::string("#version 330\n") + kGlobalBlock;
        dir.WriteFile("shaders/static.vert", header + kStaticVert);
        dir.WriteFile("shaders/skinned.vert", header + kSkinnedVert);
        dir.WriteFile("shaders/textured.frag", std::string("#version 330\n") + kTexturedFrag);
        dir.WriteFile("textury/red.tga", SolidTGA(255, 0, 0));
        // The fragment shader is the first argument and the vertex shader the second, both by bare
        // name although the files lie in shaders/.
        staticProgram.Create("textured.frag", "static.vert");
        skinnedProgram.Create("textured.frag", "skinned.vert");
        ASSERT_TRUE(staticProgram.IsLinked()) << Log(dir);
        ASSERT_TRUE(skinnedProgram.IsLinked()) << Log(dir);
        // The renderer is shared by all tests here, and HiddenMeshDrawsNothing leaves a
        // translation behind, so the matrix is reset before a test starts.
        CRenderer::Instance().GetModelView().Identity();
        // Drops what the setup itself may have raised, so the count checked in TearDown belongs to
        // the test body.
        Context().ClearErrors();
    }

    void TearDown() override
    {
        // Runs after the locals of the test body are gone, so an error raised while a model is
        // destroyed counts too. The first message is looked up when there is one, since indexing
        // an empty list would be undefined.
        EXPECT_EQ(Context().ErrorCount(), 0) << (Context().Errors().empty() ? "" : Context().Errors()[0]);
        EXPECT_EQ(Context().DrainGLErrors(), 0);
    }

    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        // Depth is cleared with the colour. Some tests draw twice, and depth left by the first
        // image could hide the second.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel under normalised device coordinates (x, y).
    std::array<uint8_t, 4> At(float x, float y)
    {
        // Maps -1..1 to 0..64, so 0 becomes 32 and -0.2 becomes 25 after truncation. Coordinates
        // must stay below 1, which would give 64, one past the last pixel.
        return Context().Pixel(static_cast<int>((x + 1) * 0.5f * kSize),
                               static_cast<int>((y + 1) * 0.5f * kSize));
    }

    bool IsRed(float x, float y)
    {
        const auto p = At(x, y);
        // Compared exactly: the texture is one solid colour and the shader writes it unchanged, so
        // no tolerance is needed. Alpha is ignored.
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    }

    bool IsClear(float x, float y)
    {
        const auto p = At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }

    bool Load(CMODEL& model, const MODEL_RECORD& record)
    {
        // Reuses one file name, so a second Load in a test replaces the file of the first.
        dir.WriteFile("m.xq2", Bytes(record));
        return model.Load("m.xq2");
    }
};

// Records the joints drawn and the model-view matrix in force when each was drawn.
struct RecordingDebugDraw : IXQADebugDraw
{
    // Both lists grow together, so points[i] and modelViews[i] describe the same joint.
    std::vector<vec> points;
    std::vector<mat4> modelViews;
    void DrawPoint(float x, float y, float z, float) override
    {
        points.push_back(vec(x, y, z));
        // Stores a copy, because the renderer's matrix changes back once the model has been drawn.
        modelViews.push_back(CRenderer::Instance().GetModelView());
    }
};

GLint BufferSize(const OGL_BUFFER& buffer)
{
    // Starts at -1, so a failed query cannot pass for an empty buffer.
    GLint size = -1;
    // The buffer stays bound afterwards. Binding an index buffer also changes the vertex array
    // bound at that moment, since the element binding is part of vertex array state.
    buffer.Bind();
    glGetBufferParameteriv(buffer.GetTarget(), GL_BUFFER_SIZE, &size);
    return size;
}

struct ATTRIBUTE
{
    GLint enabled, size, stride;
    size_t offset;
};

ATTRIBUTE Attribute(const OGL_VERTEX_ARRAY& geometry, GLuint location)
{
    // The caller's vertex array is remembered and bound again at the end, so a query does not
    // disturb a later draw.
    GLint before = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &before);
    glBindVertexArray(geometry.GetVertexArray());
    ATTRIBUTE a{};
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
    void* pointer = nullptr;
    // With a vertex buffer in use, GL returns the byte offset in the form of a pointer, and the
    // cast below turns it back into a number.
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    a.offset = reinterpret_cast<size_t>(pointer);
    glBindVertexArray(static_cast<GLuint>(before));
    return a;
}

void ExpectAttribute(const OGL_VERTEX_ARRAY& g, GLuint location, GLint size, GLint stride, size_t offset)
{
    const ATTRIBUTE a = Attribute(g, location);
    EXPECT_EQ(a.enabled, GL_TRUE) << "location " << location;
    EXPECT_EQ(a.size, size) << "location " << location;
    EXPECT_EQ(a.stride, stride) << "location " << location;
    EXPECT_EQ(a.offset, offset) << "location " << location;
}
} // namespace

TEST_F(ModelGLTest, StaticTriangleHasItsBuffersAndDraws)
{
    MODEL_RECORD record = TriangleModel();
    record.materials[0].texture = "red.tga";
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    const auto* mesh = static_cast<const CMeshGeom*>(model.GetMeshes()[0]);
    ASSERT_NE(mesh->GetGeometry(), nullptr);
    const OGL_VERTEX_ARRAY& g = *mesh->GetGeometry();
    // Three vertices of five floats: 3 * 20 bytes. The index buffer below holds three 16-bit
    // indices, 6 bytes.
    EXPECT_EQ(BufferSize(g.GetVertexBuffer()), 60);
    EXPECT_EQ(BufferSize(g.GetIndexBuffer()), 6);
    ExpectAttribute(g, 0, 3, 20, 0);
    ExpectAttribute(g, 1, 2, 20, 12);
    EXPECT_EQ(Attribute(g, 2).enabled, GL_FALSE);
    // The vertex array records the index buffer.
    glBindVertexArray(g.GetVertexArray());
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(static_cast<GLuint>(elements), g.GetIndexBuffer().GetName());
    glBindVertexArray(0);

    ASSERT_NE(model.GetMaterial(0)->texture, nullptr);
    GLint rendererArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &rendererArray);

    Clear();
    staticProgram.Use();
    model.Draw();
    // At y = -0.45 the left edge lies at x = -0.475, so the probe at -0.4 is just inside. At y =
    // 0.4 the edge is at -0.05, which puts -0.45 well outside.
    EXPECT_TRUE(IsRed(0.0f, -0.2f)) << "inside the triangle";
    EXPECT_TRUE(IsRed(-0.4f, -0.45f));
    EXPECT_TRUE(IsClear(-0.45f, 0.4f)) << "outside the triangle";
    EXPECT_TRUE(IsClear(0.9f, 0.9f));
    GLint after = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &after);
    EXPECT_EQ(after, rendererArray) << "the renderer's vertex array is bound again";
    // Depth 0 shows that each matrix pushed during the draw was popped again.
    EXPECT_EQ(CRenderer::Instance().GetStackDepth(), 0u);
}

TEST_F(ModelGLTest, ModelTransformMovesTheTriangle)
{
    MODEL_RECORD record = TriangleModel();
    record.materials[0].texture = "red.tga";
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    // Shifts the triangle to x from 0 to 1. At y = -0.45 its right edge is then at 0.975, so the
    // probe at 0.9 hits it while the old left corner is clear.
    model.GetTransform().SetTranslation(0.5f, 0.0f, 0.0f);
    Clear();
    staticProgram.Use();
    model.Draw();
    EXPECT_TRUE(IsClear(-0.4f, -0.45f)) << "left part moved away";
    EXPECT_TRUE(IsRed(0.9f, -0.45f));
    // The caller's model-view matrix is unchanged.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(CRenderer::Instance().GetModelView().m[i], mat4().m[i]);
}

TEST_F(ModelGLTest, HiddenMeshDrawsNothing)
{
    MODEL_RECORD record = TriangleModel();
    record.materials[0].texture = "red.tga";
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    static_cast<CMeshGeom*>(model.GetMeshes()[0])->SetHidden(true);
    Clear();
    staticProgram.Use();
    // A matrix other than the identity, so that a draw resetting it would be noticed. The shift is
    // small enough that the probe at (0, -0.2) would still hit the triangle if it were drawn: it
    // would span -0.25 to 0.45 there.
    CRenderer::Instance().GetModelView().SetTranslation(0.1f, 0.0f, 0.0f);
    const mat4 before = CRenderer::Instance().GetModelView();
    model.Draw();
    EXPECT_TRUE(IsClear(0.0f, -0.2f));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(CRenderer::Instance().GetModelView().m[i], before.m[i]);
}

TEST_F(ModelGLTest, DrawSkinnedWithoutSkeletonIsDraw)
{
    MODEL_RECORD record = TriangleModel();
    record.materials[0].texture = "red.tga";
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    Clear();
    staticProgram.Use();
    model.DrawSkinned();
    // Read back before the next Clear, which wipes the image.
    const std::vector<uint8_t> skinned = Context().ReadPixels(0, 0, kSize, kSize);
    Clear();
    model.Draw();
    EXPECT_EQ(Context().ReadPixels(0, 0, kSize, kSize), skinned);
    // Rules out two equal but empty images.
    EXPECT_TRUE(IsRed(0.0f, -0.2f));
}

TEST_F(ModelGLTest, SkinnedMeshFollowsItsBoneMatrix)
{
    MODEL_RECORD record;
    record.materials = {Material("m", "red.tga")};
    record.bones = Bones(2);
    // Both bones are put at the origin, here and below, so the bind pose is the identity and a
    // pose translation equals the movement of the mesh.
    record.bones[1].position = vec(0, 0, 0);
    MESH_RECORD mesh;
    mesh.name = "body";
    mesh.kind = MESH_KIND::GEOM_SKINNED;
    // Bone 1 (with bone 0 at zero weight never written) moves the whole triangle.
    mesh.skinned_vertices = {SkinnedVertex(-0.5f, -0.5f, 0, {{1, 1.0f}}),
                             SkinnedVertex(0.5f, -0.5f, 0, {{1, 1.0f}}),
                             SkinnedVertex(0.0f, 0.5f, 0, {{1, 0.5f}, {1, 0.5f}})};
    // One texture coordinate for the whole mesh; the texture has a single colour, so the result
    // does not depend on it.
    for (auto& v : mesh.skinned_vertices)
        v.u = v.v = 0.5f;
    mesh.triangles = {Tri(0, 1, 2)};
    record.meshes = {mesh};
    record.bones[0].position = vec(0, 0, 0);
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    const auto* skinned = static_cast<const CMeshGeomSkinned*>(model.GetMeshes()[0]);
    ASSERT_NE(skinned->GetGeometry(), nullptr);
    const OGL_VERTEX_ARRAY& g = *skinned->GetGeometry();
    // 52 bytes are 13 floats: position 3, texture coordinates 2, weights 4, bone numbers 4. That
    // gives the offsets 0, 12, 20 and 36 checked below.
    EXPECT_EQ(BufferSize(g.GetVertexBuffer()), 3 * 52);
    EXPECT_EQ(BufferSize(g.GetIndexBuffer()), 6);
    ExpectAttribute(g, 0, 3, 52, 0);
    ExpectAttribute(g, 1, 2, 52, 12);
    ExpectAttribute(g, 2, 4, 52, 20);
    ExpectAttribute(g, 3, 4, 52, 36);

    CAnimatedSkeleton* skeleton = model.GetAnimatedSkeleton();
    ASSERT_NE(skeleton, nullptr);
    skeleton->Update(0.0f); // bind pose: identity skinning matrices
    Clear();
    skinnedProgram.Use();
    model.DrawSkinned();
    // One matrix for each of the two bones.
    EXPECT_EQ(skinning_count, 2);
    EXPECT_TRUE(IsRed(0.0f, -0.2f));
    EXPECT_TRUE(IsRed(-0.4f, -0.45f));
    // Clear in the bind pose and expected red after the move, so the pair of probes proves the
    // movement.
    EXPECT_TRUE(IsClear(0.75f, -0.4f));

    // Move bone 1 by +0.5 in x: the triangle follows.
    CBone* bone = skeleton->GetSkeleton().GetBone(1);
    // The pose is edited directly and no Update follows before the draw, so the new matrix has to
    // be picked up by DrawSkinned itself.
    bone->Pose().Identity();
    bone->Pose().SetTranslation(0.5f, 0.0f, 0.0f);
    Clear();
    model.DrawSkinned();
    EXPECT_TRUE(IsClear(-0.4f, -0.45f)) << "the left corner moved away";
    EXPECT_TRUE(IsRed(0.75f, -0.4f)) << "the triangle is now right of the centre";
    EXPECT_TRUE(IsRed(0.5f, -0.2f));
    // The uniform holds the matrix of bone 1 at index 1.
    GLfloat uploaded[16] = {};
    glGetUniformfv(skinnedProgram.GetProgram(), skinnedProgram.GetUniformLocation("bones[1]"), uploaded);
    // Element 12 is the x translation of a column-major matrix.
    EXPECT_EQ(uploaded[12], 0.5f);
}

TEST_F(ModelGLTest, PositionLayoutHasStrideTwelve)
{
    const VERTEX_POS vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const TRIANGLE triangle = Tri(0, 1, 2);
    OGL_VERTEX_ARRAY g;
    // Counts are vertices and triangles, not bytes or indices: 3 * 12 bytes of positions and 3 * 2
    // bytes of indices result.
    g.CreatePosition(3, vertices, 1, &triangle);
    EXPECT_EQ(BufferSize(g.GetVertexBuffer()), 36);
    EXPECT_EQ(BufferSize(g.GetIndexBuffer()), 6);
    ExpectAttribute(g, 0, 3, 12, 0);
    EXPECT_EQ(Attribute(g, 1).enabled, GL_FALSE);
}

TEST_F(ModelGLTest, ReleaseGivesBackGLNamesAndTextureReferences)
{
    MODEL_RECORD record = TriangleModel();
    record.materials = {Material("a", "red.tga"), Material("b", "red.tga")};
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    auto* mesh = static_cast<CMeshGeom*>(model.GetMeshes()[0]);
    // GL names are copied out now, because the mesh may not be touched after Release.
    const GLuint vertexArray = mesh->GetGeometry()->GetVertexArray();
    const GLuint vertexBuffer = mesh->GetGeometry()->GetVertexBuffer().GetName();
    mesh->SetMorphData(std::unique_ptr<OGL_TEXTURE_BUFFER>(new OGL_TEXTURE_BUFFER(GL_RGBA32F)));
    // Eight floats fill two RGBA32F texels, the count passed to Upload.
    const float deltas[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mesh->GetMorphData()->Upload(2, deltas, GL_STATIC_DRAW);
    const GLuint morphTexture = mesh->GetMorphData()->GetTexture();
    // These queries answer true once a name has been bound, not merely generated, so they also
    // show that the objects were really set up.
    EXPECT_TRUE(glIsVertexArray(vertexArray));
    EXPECT_TRUE(glIsBuffer(vertexBuffer));
    EXPECT_TRUE(glIsTexture(morphTexture));

    const OGL_TEXTURE* texture = model.GetMaterial(0)->texture;
    ASSERT_EQ(texture, model.GetMaterial(1)->texture) << "one shared texture";
    // The cache serves the whole process and may hold references from elsewhere, so the count is
    // taken before Release and compared relatively. The value -1 would mean that no record was
    // found.
    int references = -1;
    for (const auto& r : CTextureManager::Instance().GetRecords())
        if (r.texture.get() == texture)
            references = r.references;
    EXPECT_GE(references, 2);

    model.Release();
    EXPECT_FALSE(glIsVertexArray(vertexArray));
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsTexture(morphTexture));
    int after = -1;
    for (const auto& r : CTextureManager::Instance().GetRecords())
        if (r.name == "red.tga")
            after = r.texture ? r.references : 0;
    // One reference less for each of the two materials. The record itself has to stay listed, as
    // -1 could not match.
    EXPECT_EQ(after, references - 2);
}

TEST_F(ModelGLTest, SkeletonIsDrawnInsideTheModelTransform)
{
    MODEL_RECORD record;
    record.meshes = {NodeMesh("ZAMEK")};
    record.bones = Bones(3); // a chain, each bone one unit above its parent
    CMODEL model;
    ASSERT_TRUE(Load(model, record)) << Log(dir);
    model.GetTransform().SetTranslation(7.0f, 0.0f, 0.0f);
    RecordingDebugDraw recorder;
    IXQADebugDraw* previous = g_pDebugDraw;
    g_pDebugDraw = &recorder;
    model.DrawSkeleton();
    CMODEL empty;
    empty.DrawSkeleton(); // no skeleton: nothing
    // Restored before the first ASSERT, which leaves the function on failure and would otherwise
    // keep a global pointer to the destroyed recorder. The size check that follows also covers the
    // empty model, which must not have added a point.
    g_pDebugDraw = previous;
    ASSERT_EQ(recorder.points.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // Joints are passed in model space at y = 1, 2 and 3; the translation by 7 shows up in the
        // matrix, not in the points.
        EXPECT_NEAR(recorder.points[i].y, float(i + 1), kFloatTolerance) << "bind-pose joint " << i;
        EXPECT_EQ(recorder.modelViews[i].m[12], 7.0f) << "drawn inside the model transform";
    }
    EXPECT_EQ(CRenderer::Instance().GetModelView().m[12], 0.0f) << "the caller's matrix is restored";
    EXPECT_EQ(CRenderer::Instance().GetStackDepth(), 0u);
}
