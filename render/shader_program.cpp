// Program build (sources, compile, link, block binding), the error dump, Use and the setters.
#include "render/shader_program.h"

#include "core/config.h"
#include "core/log.h"
#include "platform/file_io.h"
#include "render/renderer.h"
#include "render/shader_source.h"
#include "render/uniform_buffer.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Turns shader files into a linked GL program and gives access to its uniforms by name. Create
// loads the sources, compiles, links, ties the "GlobalUni" block to the renderer's buffer and
// caches the uniform locations; on failure it writes the driver's logs to a file. The named
// setters look locations up in that cache and write to the program GL has in use, so Use must come
// first. Use and Release share the renderer's current-program pointer, which saves repeated binds
// and must be cleared before a program's GL names go away.
uint16_t g_programCounter = 0; // numbers handed out so far; never reused

bool Compile(GLuint shader, const std::string& text)
{
    const char* source = text.c_str();
    // With no length array GL reads up to the terminating NUL, so text must outlive this call but
    // not the compile.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// One dump section: banner, the driver's log, an empty line; nothing when the log is empty.
void WriteSection(FILE* f, const char* banner, GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return;
    // GL's length already counts the terminator. The extra zeroed byte keeps the text terminated
    // even if the driver writes less than it announced.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    std::fputs(banner, f);
    std::fprintf(f, "%s\n\n", log.data());
}
} // namespace

CShaderProgram::CShaderProgram() : number(++g_programCounter) {}

void CShaderProgram::Create(const char* fragmentFile, const char* vertexFile, const char* geometryFile)
{
    if (!fragmentFile || !vertexFile)
        return;
    // Comes after the null check, so a call with a null name leaves the earlier build usable,
    // while a source that fails to load leaves the object empty.
    Release();
    CLog::Instance().Info("Creating ShaderProgram %d (%s %s)", number, fragmentFile, vertexFile);
    const std::optional<std::string> fragmentText = LoadShaderSource(fragmentFile);
    const std::optional<std::string> vertexText = LoadShaderSource(vertexFile);
    std::optional<std::string> geometryText;
    if (geometryFile)
        geometryText = LoadShaderSource(geometryFile);
    // No GL object exists yet, so there is nothing to undo; linked stays false and Use will bind
    // program 0.
    if (!fragmentText || !vertexText || (geometryFile && !geometryText))
        return;

    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    if (geometryFile)
        geometryShader = glCreateShader(GL_GEOMETRY_SHADER);

    // A compile error does not stop the build: the remaining shaders are still compiled and the
    // link is still tried, so one dump collects all the logs.
    bool failed = false;
    if (!Compile(vertexShader, *vertexText))
    {
        CLog::Instance().Error("Vertex shader %s not compiled!", vertexFile);
        failed = true;
    }
    if (!Compile(fragmentShader, *fragmentText))
    {
        CLog::Instance().Error("Fragment shader %s not compiled!", fragmentFile);
        failed = true;
    }
    if (geometryShader && !Compile(geometryShader, *geometryText))
    {
        CLog::Instance().Error("Geometry shader %s not compiled!", geometryFile);
        failed = true;
    }

    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    if (geometryShader)
        glAttachShader(program, geometryShader);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
    {
        CLog::Instance().Error("Program link %d failed!", number);
        failed = true;
    }
    // Must be set before BindUniformBlock and CacheUniformLocations: the first finds its block
    // through GetUniformBlockIndex, which refuses an unlinked program, and Locate ignores the
    // cache without it.
    linked = status == GL_TRUE;

    if (failed)
        WriteErrorDump();
    else
        BindUniformBlock(CRenderer::Instance().GetGlobalUniforms(), "GlobalUni");
    if (linked)
        CacheUniformLocations();
}

void CShaderProgram::CacheUniformLocations()
{
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // The reported maximum includes the terminator and is 0 for a program without uniforms, in
    // which case the buffer still has two bytes.
    std::vector<char> buffer(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length,
                           &size, &type, buffer.data());
        std::string name(buffer.data(), static_cast<size_t>(length));
        const GLint location = glGetUniformLocation(program, name.c_str());
        if (location < 0)
            continue; // a member of a uniform block: set through its buffer
        // Only a trailing "[0]" marks an array. "bones[0]" has its bracket at 5, and 5 + 3 equals
        // its length of 8; in "lights[0].pos" the bracket lies inside the name, so it is stored as
        // a single uniform.
        const size_t bracket = name.rfind("[0]");
        if (bracket == std::string::npos || bracket + 3 != name.size())
        {
            uniforms.push_back({name, location});
            continue;
        }
        // An array: the driver takes the bare name and every element's name.
        const std::string base = name.substr(0, bracket);
        uniforms.push_back({base, location});
        // For "bones[0]" with size 3 the cache ends up with "bones", "bones[0]", "bones[1]" and
        // "bones[2]". Locations are asked for one by one rather than counted up from the first.
        for (GLint e = 0; e < size; ++e)
        {
            const std::string element = base + "[" + std::to_string(e) + "]";
            const GLint at = glGetUniformLocation(program, element.c_str());
            if (at >= 0)
                uniforms.push_back({element, at});
        }
    }
}

void CShaderProgram::WriteErrorDump() const
{
    // An empty start directory (its path did not fit) leaves the dump in the folder the program runs in.
    const char* start = CConfig::Instance().workingDir;
    if (start[0])
        SetCurrentDirectory(start);
    CreateDirectory("SHADER_ERRORS");
    // Room to spare: the largest 16-bit number, 65535, makes a path of 32 characters plus the
    // terminator.
    char path[64];
    std::snprintf(path, sizeof path, "SHADER_ERRORS\\sh_%d_error.txt", number);
    FILE* f = OpenFile(path, "w");
    if (!f)
        return;
    // Runs while the shaders are still attached and alive, since their logs are lost once Release
    // deletes them.
    WriteSection(f, "---------Vertex Shader----------\n", vertexShader, false);
    WriteSection(f, "---------Fragment Shader----------\n", fragmentShader, false);
    if (geometryShader)
        WriteSection(f, "---------Geometry Shader----------\n", geometryShader, false);
    WriteSection(f, "---------Shader Program----------\n", program, true);
    std::fclose(f);
}

void CShaderProgram::Release()
{
    // Create may rebuild this same object. If the renderer still pointed at it, the next Use would
    // take it for already bound and return without binding the new GL program.
    CRenderer::ForgetProgram(this);
    if (program)
    {
        // A shader deleted while attached is only marked for deletion; detaching it first lets
        // glDeleteShader free it at once.
        if (vertexShader)
            glDetachShader(program, vertexShader);
        if (fragmentShader)
            glDetachShader(program, fragmentShader);
        if (geometryShader)
            glDetachShader(program, geometryShader);
    }
    if (vertexShader)
        glDeleteShader(vertexShader);
    if (fragmentShader)
        glDeleteShader(fragmentShader);
    if (geometryShader)
        glDeleteShader(geometryShader);
    if (program)
        glDeleteProgram(program);
    // Zeroed names make a second Release harmless, such as the destructor's after an explicit one.
    program = vertexShader = fragmentShader = geometryShader = 0;
    linked = false;
    uniforms.clear();
}

void CShaderProgram::Use()
{
    CRenderer& renderer = CRenderer::Instance();
    // Compares objects, not GL names, so it holds only while programs are bound through Use; a
    // direct glUseProgram elsewhere would leave the pointer out of date.
    if (renderer.currentProgram == this)
        return;
    // A program that did not link cannot be bound without a GL error; nothing is bound instead.
    glUseProgram(linked ? program : 0);
    // Recorded even when program 0 was bound, so GetCurrentProgram can return an unlinked program;
    // its named setters do nothing.
    renderer.currentProgram = this;
}

GLint CShaderProgram::Locate(const char* name) const
{
    if (!linked || !name)
        return -1;
    // A linear search with exact spelling. The null test above matters because comparing a
    // std::string with a null pointer is undefined.
    for (const UNIFORM_LOCATION& u : uniforms)
        if (u.name == name)
            return u.location;
    return -1;
}

void CShaderProgram::SetUniform1f(const char* name, float x)
{
    // The lambda may capture by reference because SetAt calls it before returning.
    SetAt(name, [&](GLint location) { glUniform1f(location, x); });
}

void CShaderProgram::SetUniform2f(const char* name, float x, float y)
{
    SetAt(name, [&](GLint location) { glUniform2f(location, x, y); });
}

void CShaderProgram::SetUniform3f(const char* name, float x, float y, float z)
{
    SetAt(name, [&](GLint location) { glUniform3f(location, x, y, z); });
}

void CShaderProgram::SetUniform4f(const char* name, float x, float y, float z, float w)
{
    SetAt(name, [&](GLint location) { glUniform4f(location, x, y, z, w); });
}

void CShaderProgram::SetUniform1i(const char* name, GLint x)
{
    SetAt(name, [&](GLint location) { glUniform1i(location, x); });
}

void CShaderProgram::SetUniform2i(const char* name, GLint x, GLint y)
{
    SetAt(name, [&](GLint location) { glUniform2i(location, x, y); });
}

void CShaderProgram::SetUniform3i(const char* name, GLint x, GLint y, GLint z)
{
    SetAt(name, [&](GLint location) { glUniform3i(location, x, y, z); });
}

void CShaderProgram::SetUniform4i(const char* name, GLint x, GLint y, GLint z, GLint w)
{
    SetAt(name, [&](GLint location) { glUniform4i(location, x, y, z, w); });
}

void CShaderProgram::SetUniformMatrix4(const char* name, const float* m, bool transpose)
{
    // An unknown name becomes -1, which the overload taking a location drops.
    SetUniformMatrix4(Locate(name), m, transpose);
}

void CShaderProgram::SetUniformMatrix4Array(const char* name, GLsizei count, const float* m)
{
    const GLint location = Locate(name);
    // Reads 16 * count floats from m. The name may also pick a later start: "bones[2]" with count
    // 3 fills elements 2 to 4.
    if (location >= 0 && count > 0)
        glUniformMatrix4fv(location, count, GL_FALSE, m);
}

void CShaderProgram::SetUniformMatrix4(GLint location, const float* m, bool transpose)
{
    // Unlike the named setters this does not check linked; the location must belong to the program
    // in use.
    if (location >= 0)
        glUniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, m);
}

GLint CShaderProgram::GetUniformLocation(const char* name) const
{
    return Locate(name);
}

GLuint CShaderProgram::GetUniformBlockIndex(const char* name) const
{
    // Asked of the driver on each call, since the cache holds no blocks.
    return linked && name ? glGetUniformBlockIndex(program, name) : GL_INVALID_INDEX;
}

GLint CShaderProgram::GetAttribLocation(const char* name) const
{
    return linked && name ? glGetAttribLocation(program, name) : -1;
}

void CShaderProgram::BindAttribLocation(GLuint index, const char* name)
{
    if (program && name)
        glBindAttribLocation(program, index, name);
}

void CShaderProgram::BindUniformBlock(const OGL_UNIFORM_BUFFER& buffer, const char* blockName)
{
    const GLuint index = GetUniformBlockIndex(blockName);
    // A program without the block gets no binding (the driver would refuse it with an error).
    if (index != GL_INVALID_INDEX)
        glUniformBlockBinding(program, index, buffer.GetBindingPoint());
}

void CShaderProgram::EnablePositionUV()
{
    glEnableVertexAttribArray(0);
    // The stride of 20 is five 4-byte floats, and the second attribute starts after the first
    // three, at 12. GL records the array buffer bound at this moment, so bind the vertex buffer
    // before calling.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
}

void CShaderProgram::EnablePosition()
{
    // Attribute 1 is left as it was, so an earlier EnablePositionUV needs its matching
    // DisablePositionUV first, or the draw would still fetch the old UV array.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<const void*>(0));
}

void CShaderProgram::DisablePositionUV()
{
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

void CShaderProgram::DisablePosition()
{
    glDisableVertexAttribArray(0);
}

void CShaderProgram::VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                         GLsizei stride, const void* offset)
{
    // Sets the layout without enabling the attribute; the caller must do that itself.
    glVertexAttribPointer(index, size, type, normalized, stride, offset);
}

void CShaderProgram::DisableVertexAttribArray(GLuint index)
{
    glDisableVertexAttribArray(index);
}
