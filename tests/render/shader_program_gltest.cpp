// CShaderProgram on a real context: numbering, the build messages, the error dump and its
// sections, "GlobalUni" bound to point 0, Use skipping a redundant bind, and the setters.
#include "render/renderer.h"
#include "render/shader_program.h"
#include "render_gl_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace render_test;

namespace
{
// Has the same layout as the renderer's 128-byte buffer. It is added after the #version line,
// which GLSL wants ahead of all other code.
const char* kBlock = "layout(std140) uniform GlobalUni { mat4 modelView; mat4 projection; };\n";

// Writes shader sources into the shaders folder of the test's temporary directory, where Create
// looks for them by bare name.
class ShaderProgramGL : public RenderGL
{
protected:
    void Shader(const std::string& name, const std::string& text) { dir.WriteFile("shaders/" + name, text); }
    // A pair that links, and in which every uniform affects the output. A linker may drop an
    // unused uniform, its location would then be -1, and the setter tests would have nothing to
    // read back.
    void GoodPair()
    {
        Shader("t.vert",
               std::string("#version 330 core\n") + kBlock +
                   "layout(location = 0) in vec3 position;\n"
                   "uniform vec3 offset;\n"
                   "void main() { gl_Position = projection * modelView * vec4(position + offset, 1.0); }\n");
        Shader("t.frag", "#version 330 core\nuniform vec4 color;\nuniform int mode;\nuniform mat4 extra;\n"
                         "out vec4 c;\nvoid main() { c = color * float(mode) * extra[0][0]; }\n");
    }
};
} // namespace

TEST_F(ShaderProgramGL, ProgramsAreNumberedInConstructionOrderAndFailuresDumpTheirLogs)
{
    // Both numbers are checked before any Create: a program gets its number when it is
    // constructed, not when it is built.
    CShaderProgram first;
    CShaderProgram second;
    EXPECT_EQ(first.GetNumber(), 1);
    EXPECT_EQ(second.GetNumber(), 2);
    GoodPair();
    Shader("bad.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n");
    second.Create("bad.frag", "t.vert");
    AcceptCompilerErrors();
    // This differs from a missing source file, which leaves the program name at 0.
    EXPECT_NE(second.GetProgram(), 0u) << "a failed build keeps its GL names";
    EXPECT_FALSE(second.IsLinked());
    EXPECT_TRUE(Logged("<#> Creating ShaderProgram 2 (bad.frag t.vert) <>\n"));
    EXPECT_TRUE(Logged("<!> Fragment shader bad.frag not compiled! <>\n"));
    EXPECT_TRUE(Logged("<!> Program link 2 failed! <>\n"));
    EXPECT_FALSE(Logged("Vertex shader t.vert not compiled"));

    const std::string dump = dir.ReadFile("SHADER_ERRORS/sh_2_error.txt");
    ASSERT_FALSE(dump.empty());
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(dump.rfind("---------Fragment Shader----------\n", 0), 0u)
        << "the vertex log is empty, so its section is left out:\n"
        << dump;
    // The link log follows the shader logs, with a blank line in front of its heading.
    const size_t program = dump.find("\n\n---------Shader Program----------\n");
    EXPECT_NE(program, std::string::npos) << dump;
    EXPECT_EQ(dump.substr(dump.size() - 2), "\n\n");
    EXPECT_EQ(dump.find("Geometry"), std::string::npos);
    struct stat st;
    // The first program was never built, so it must have no dump; stat gives non-zero when the
    // file is absent.
    EXPECT_NE(stat("SHADER_ERRORS/sh_1_error.txt", &st), 0);

    // Use binds nothing for a program that did not link, and setters ignore it.
    second.Use();
    // Begins at -1, so the 0 below must have come from GL.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    second.SetUniform4f("color", 1, 1, 1, 1);
    // -1 is also GL's answer for an unknown name, and the glUniform calls ignore that location
    // silently.
    EXPECT_EQ(second.GetUniformLocation("color"), -1);
}

TEST_F(ShaderProgramGL, TheDumpGoesIntoTheStartFolder)
{
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    Shader("bad.vert", "#version 330 core\nvoid main() { gl_Position = nothing; }\n");
    Shader("ok.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    CShaderProgram program;
    ASSERT_TRUE(SetCurrentDirectory("elsewhere"));
    // The sources are read relative to the current folder, so give them there too.
    ASSERT_EQ(mkdir("shaders", 0755), 0);
    // WriteFile and ReadFile take paths below the temporary directory whatever the current folder
    // is, hence the "elsewhere/" in front.
    dir.WriteFile("elsewhere/shaders/bad.vert", dir.ReadFile("shaders/bad.vert"));
    dir.WriteFile("elsewhere/shaders/ok.frag", dir.ReadFile("shaders/ok.frag"));
    program.Create("ok.frag", "bad.vert");
    AcceptCompilerErrors();
    // Found under the temporary directory itself, although the sources were read from "elsewhere".
    const std::string dump = dir.ReadFile("SHADER_ERRORS/sh_1_error.txt");
    EXPECT_EQ(dump.rfind("---------Vertex Shader----------\n", 0), 0u) << dump;
    char cwd[4096];
    // Writing the dump changes into the start folder and does not change back.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), dir.Path()) << "the start folder stays current";
    // The compile message was logged while "elsewhere" was still current, so it stands in that
    // folder's log; the change of folder comes later, with the dump.
    EXPECT_TRUE(dir.ReadFile("elsewhere/log.txt").find("Vertex shader bad.vert not compiled!") !=
                std::string::npos);
}

TEST_F(ShaderProgramGL, MissingFilesLogAndMakeNoGLObjects)
{
    GoodPair();
    CShaderProgram program;
    // The vertex file exists, so one missing file is enough to stop the build before GL makes
    // anything.
    program.Create("absent.frag", "t.vert");
    EXPECT_EQ(program.GetProgram(), 0u);
    EXPECT_TRUE(Logged("<!> Shader file absent.frag not found! <>\n"));
    // A null name for either required stage must leave the program just as empty.
    program.Create(nullptr, "t.vert");
    program.Create("t.frag", nullptr);
    EXPECT_EQ(program.GetProgram(), 0u);
    program.SetUniform1f("anything", 1.0f); // nothing to set, no GL error
    program.Use();
}

TEST_F(ShaderProgramGL, LinkedProgramsBindGlobalUniToPointZeroAndUseSkipsARedundantBind)
{
    GoodPair();
    CRenderer& r = CRenderer::Instance(); // the renderer's uniform buffer exists from here on
    CShaderProgram program;
    program.Create("t.frag", "t.vert");
    ASSERT_TRUE(program.IsLinked());
    const GLuint block = program.GetUniformBlockIndex("GlobalUni");
    ASSERT_NE(block, GL_INVALID_INDEX);
    // -1 cannot be mistaken for binding point 0, the point Init attaches the renderer's buffer to.
    GLint binding = -1;
    glGetActiveUniformBlockiv(program.GetProgram(), block, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(program.GetUniformBlockIndex("NoSuchBlock"), GL_INVALID_INDEX);
    EXPECT_EQ(program.GetAttribLocation("position"), 0);

    program.Use();
    EXPECT_EQ(r.GetCurrentProgram(), &program);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.GetProgram());
    // Unbind behind its back: a second Use must not call glUseProgram again.
    glUseProgram(0);
    // Use compares with the renderer's current-program pointer, not with GL's state. The direct
    // glUseProgram(0) leaves that pointer unchanged, so GL's 0 survives this call. For the same
    // reason, code that calls glUseProgram directly puts the two out of step.
    program.Use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "the second Use issued a glUseProgram";
    // After another program was used, Use binds again.
    CShaderProgram other;
    other.Create("t.frag", "t.vert");
    // Moves the renderer's pointer to the other program, so the next Use sees a difference and
    // binds.
    other.Use();
    program.Use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.GetProgram());

    // Releasing the current program clears the renderer's pointer.
    program.Release();
    EXPECT_EQ(r.GetCurrentProgram(), nullptr);
    // The name goes back to 0 as well, the state of a program that was never built.
    EXPECT_EQ(program.GetProgram(), 0u);
}

TEST_F(ShaderProgramGL, AProgramWithoutGlobalUniLinksWithoutAGLError)
{
    // No "GlobalUni" block: the block index is invalid, and binding it would be a GL error, which
    // the fixture's check after the test would report. Nothing is logged for it either.
    Shader("plain.vert", "#version 330 core\nlayout(location = 0) in vec3 position;\n"
                         "void main() { gl_Position = vec4(position, 1.0); }\n");
    Shader("plain.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    CRenderer::Instance(); // the uniform buffer the build would bind the block to
    CShaderProgram program;
    program.Create("plain.frag", "plain.vert");
    ASSERT_TRUE(program.IsLinked());
    EXPECT_EQ(program.GetUniformBlockIndex("GlobalUni"), GL_INVALID_INDEX);
    // The build has already passed over the missing block; calling this directly shows that the
    // method itself copes with an invalid index.
    program.BindUniformBlock(CRenderer::Instance().GetGlobalUniforms(), "GlobalUni");
    glFinish();
    EXPECT_EQ(gl.ErrorCount(), 0) << (gl.Errors().empty() ? "" : gl.Errors().front());
    EXPECT_EQ(gl.DrainGLErrors(), 0);
    EXPECT_FALSE(Logged("<!> ")) << Log();
    program.Use();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.GetProgram()) << "it is used like any other";
}

TEST_F(ShaderProgramGL, SettersWriteTheProgramInUseAndIgnoreUnknownNames)
{
    GoodPair();
    CShaderProgram program;
    program.Create("t.frag", "t.vert");
    ASSERT_TRUE(program.IsLinked());
    program.Use();
    // Quarters and halves are exact in binary, so they come back from the driver unchanged.
    program.SetUniform4f("color", 0.25f, 0.5f, 0.75f, 1.0f);
    program.SetUniform3f("offset", 1, 2, 3);
    program.SetUniform1i("mode", 7);
    float m[16] = {};
    // Each element holds its own index, so a value read back tells which place it came from.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    // The last argument asks for a transpose: elements 1 and 4 change places, which the checks at
    // the end look for.
    program.SetUniformMatrix4("extra", m, true);
    // No uniform has this name, so each typed setter has to pass over it without a GL error.
    program.SetUniform1f("missing", 1);
    program.SetUniform2f("missing", 1, 2);
    program.SetUniform2i("missing", 1, 2);
    program.SetUniform3i("missing", 1, 2, 3);
    program.SetUniform4i("missing", 1, 2, 3, 4);
    program.SetUniformMatrix4Array("missing", 2, m);
    // This overload takes a location instead of a name; -1 must be ignored here too.
    program.SetUniformMatrix4(-1, m, false);

    // Sixteen floats hold the largest uniform read back, a mat4.
    float v[16];
    glGetUniformfv(program.GetProgram(), program.GetUniformLocation("color"), v);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[2], 0.75f);
    glGetUniformfv(program.GetProgram(), program.GetUniformLocation("offset"), v);
    EXPECT_FLOAT_EQ(v[1], 2.0f);
    GLint mode = 0;
    glGetUniformiv(program.GetProgram(), program.GetUniformLocation("mode"), &mode);
    EXPECT_EQ(mode, 7);
    glGetUniformfv(program.GetProgram(), program.GetUniformLocation("extra"), v);
    EXPECT_FLOAT_EQ(v[1], 4.0f) << "transposed";
    EXPECT_FLOAT_EQ(v[4], 1.0f) << "transposed";
}

namespace
{
// Kept at file level because a GL entry point is a plain function pointer and cannot carry state.
int g_driverLookups = 0;
PFNGLGETUNIFORMLOCATIONPROC g_realGetUniformLocation = nullptr;

// GLAPIENTRY gives the function the calling convention that GLEW's pointer type asks for.
GLint GLAPIENTRY CountingGetUniformLocation(GLuint program, const GLchar* name)
{
    ++g_driverLookups;
    // Forwards the call, so counting does not change the result.
    return g_realGetUniformLocation(program, name);
}
} // namespace

TEST_F(ShaderProgramGL, LocationsAreReadAtLinkSoSettersNeverAskTheDriver)
{
    // bones is indexed by the vertex number, which is unknown at link time, so the linker has to
    // keep all four elements.
    Shader("a.vert", std::string("#version 330 core\n") + kBlock +
                         "layout(location = 0) in vec3 position;\nuniform mat4 bones[4];\n"
                         "void main() { gl_Position = projection * modelView * bones[gl_VertexID % 4] *"
                         " vec4(position, 1.0); }\n");
    Shader("a.frag", "#version 330 core\nuniform vec4 color;\nout vec4 c;\nvoid main() { c = color; }\n");
    CShaderProgram program;
    program.Create("a.frag", "a.vert");
    ASSERT_TRUE(program.IsLinked());
    const GLuint name = program.GetProgram();
    // Every spelling the driver takes gives the driver's location.
    for (const char* uniform : {"color", "bones", "bones[0]", "bones[3]", "nothing", "bones[4]"})
        EXPECT_EQ(program.GetUniformLocation(uniform), glGetUniformLocation(name, uniform)) << uniform;

    // Saved before the swap, or the counting function would end up calling itself. The assignment
    // works because GLEW defines glGetUniformLocation as a macro for a pointer in its table.
    g_realGetUniformLocation = glGetUniformLocation;
    glGetUniformLocation = CountingGetUniformLocation;
    g_driverLookups = 0;
    program.Use();
    float m[16] = {};
    m[0] = 2.0f;
    // Three setters in ten rounds would give 30 lookups if each one asked the driver.
    for (int frame = 0; frame < 10; ++frame)
    {
        program.SetUniform4f("color", 0.5f, 0.25f, 1.0f, 1.0f);
        // A count of 1 writes bones[0] alone; bones[2] is written by the next call through its own
        // location.
        program.SetUniformMatrix4Array("bones", 1, m);
        program.SetUniformMatrix4("bones[2]", m, false);
    }
    // Put back before the test's own queries below, and so that later tests call the driver
    // directly.
    glGetUniformLocation = g_realGetUniformLocation;
    EXPECT_EQ(g_driverLookups, 0);

    float v[16];
    // Element 0 of the matrix was set to 2, so this shows that the cached location of a single
    // array element is the right one.
    glGetUniformfv(name, glGetUniformLocation(name, "bones[2]"), v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    glGetUniformfv(name, glGetUniformLocation(name, "color"), v);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    program.Release();
    EXPECT_EQ(program.GetUniformLocation("color"), -1) << "a released program forgets its locations";
}

TEST_F(ShaderProgramGL, AGeometryStageIsBuiltAttachedAndReleased)
{
    GoodPair();
    Shader("t.geom", std::string("#version 330 core\n") +
                         "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                         "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; "
                         "EmitVertex(); } EndPrimitive(); }\n");
    CShaderProgram program;
    // The geometry shader is an optional third name; the other tests leave it out.
    program.Create("t.frag", "t.vert", "t.geom");
    ASSERT_TRUE(program.IsLinked());
    GLint attached = 0;
    glGetProgramiv(program.GetProgram(), GL_ATTACHED_SHADERS, &attached);
    // Vertex, fragment and geometry: the shaders stay attached after linking.
    EXPECT_EQ(attached, 3);
    // Kept because Release sets the program's own name back to 0.
    const GLuint name = program.GetProgram();
    program.Release();
    // This program was never used. GL only marks a program for deletion while it is current, and
    // glIsProgram would then still answer true.
    EXPECT_FALSE(glIsProgram(name));

    Shader("bad.geom", "#version 330 core\nvoid main() { nonsense(); }\n");
    CShaderProgram broken;
    broken.Create("t.frag", "t.vert", "bad.geom");
    AcceptCompilerErrors();
    EXPECT_TRUE(Logged("<!> Geometry shader bad.geom not compiled! <>\n"));
    // The file name is built from GetNumber, since this is not the first program of the test.
    const std::string dump =
        dir.ReadFile("SHADER_ERRORS/sh_" + std::to_string(broken.GetNumber()) + "_error.txt");
    EXPECT_NE(dump.find("---------Geometry Shader----------\n"), std::string::npos) << dump;
}

TEST_F(ShaderProgramGL, FixedLayoutsSetTheAttributeArrays)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Room for four vertices of 20 bytes; nothing is drawn, so the contents do not matter.
    glBufferData(GL_ARRAY_BUFFER, 80, nullptr, GL_STATIC_DRAW);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    // The attribute settings are stored in the bound vertex array object, so a separate one keeps
    // them out of any other. The buffer must be bound as well, since each attribute pointer refers
    // to the buffer bound when it is set.
    glBindVertexArray(vao);
    CShaderProgram::EnablePositionUV();
    GLint v = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
    EXPECT_EQ(v, 1);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &v);
    // Three position floats and two UV floats: 5 * 4 = 20 bytes from one vertex to the next.
    EXPECT_EQ(v, 20);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &v);
    EXPECT_EQ(v, 2);
    void* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    // The UV pair follows the position, 3 * 4 = 12 bytes into the vertex.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 12u);
    CShaderProgram::DisablePositionUV();
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
    EXPECT_EQ(v, 0);
    CShaderProgram::EnablePosition();
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &v);
    // With positions alone the vertices are packed at 3 * 4 = 12 bytes, so the stride of 20 must
    // not linger.
    EXPECT_EQ(v, 12);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &v);
    EXPECT_EQ(v, 3);
    CShaderProgram::DisablePosition();
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
    EXPECT_EQ(v, 0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
}

// Regression: in a folder whose path is longer than the settings' 127 characters the start folder
// was kept cut to a parent folder, and a failed program changed into it to write its dump there.
TEST_F(ShaderProgramGL, RegressionLongWorkingFolderKeepsTheDumpWhereTheProgramRuns)
{
    // parent is exactly 127 characters long, the folder the program runs in lies below it.
    const std::string parent = dir.Path() + "/" + std::string(127 - dir.Path().size() - 1, 'p');
    // With a temporary path of 20 characters, parent is 20 + 1 + 106 = 127 long and this path 131.
    // Cut at 127 it would name parent exactly, a folder that exists and can be entered, so a wrong
    // start folder would show up there. The temporary path itself must be shorter than 127
    // characters, or the length of the 'p' run wraps around.
    const std::string here = parent + "/run";
    ASSERT_EQ(mkdir(parent.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((here + "/shaders").c_str(), 0755), 0);
    Shader("bad.vert", "#version 330 core\nvoid main() { gl_Position = nothing; }\n");
    Shader("ok.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    // WriteFile wants a path below the temporary directory, so that prefix and its slash are taken
    // off.
    dir.WriteFile(here.substr(dir.Path().size() + 1) + "/shaders/bad.vert", dir.ReadFile("shaders/bad.vert"));
    dir.WriteFile(here.substr(dir.Path().size() + 1) + "/shaders/ok.frag", dir.ReadFile("shaders/ok.frag"));
    // Has to come before Load, which reads the current folder.
    ASSERT_EQ(chdir(here.c_str()), 0);
    CConfig::Instance().Load(); // start-up reads the start folder here
    EXPECT_STREQ(CConfig::Instance().workingDir, "") << "a path that does not fit is not kept";

    CShaderProgram program;
    program.Create("ok.frag", "bad.vert");
    AcceptCompilerErrors();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), here) << "the program stays in its folder";
    struct stat st;
    // With no start folder kept, the dump goes below the current folder.
    EXPECT_EQ(stat((here + "/SHADER_ERRORS/sh_1_error.txt").c_str(), &st), 0);
    // Neither the dump nor a log may appear in parent, the folder a cut path would lead to.
    EXPECT_NE(stat((parent + "/SHADER_ERRORS").c_str(), &st), 0);
    EXPECT_NE(stat((parent + "/log.txt").c_str(), &st), 0);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}
