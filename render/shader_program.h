// CShaderProgram: one GL program built from files in "shaders\" (fragment, vertex, optional geometry),
// its uniform setters and the two fixed vertex layouts. Plain members of the renderer, font and scene;
// numbered in construction order for the log and the dump "SHADER_ERRORS\sh_%d_error.txt".
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

class OGL_UNIFORM_BUFFER;

class CShaderProgram
{
public:
    // Takes the next number (the first program constructed is 1). Makes no GL object.
    CShaderProgram();
    ~CShaderProgram() { Release(); }
    CShaderProgram(const CShaderProgram&) = delete; // owns GL names and a number
    CShaderProgram& operator=(const CShaderProgram&) = delete;

    // Builds the program; fragment file first. Success shows only in the log; a failed build keeps
    // its GL names and writes the error dump. A second Create releases the first build.
    void Create(const char* fragmentFile, const char* vertexFile, const char* geometryFile = nullptr);
    // Detaches and deletes the shaders, then the program.
    void Release();
    // Binds the program unless it is already the renderer's current one.
    void Use();

    // Setters write to the program in use (call Use first); unknown names are ignored silently, and
    // so is every call on a program that did not link.
    void SetUniform1f(const char* name, float x);
    void SetUniform2f(const char* name, float x, float y);
    void SetUniform3f(const char* name, float x, float y, float z);
    void SetUniform4f(const char* name, float x, float y, float z, float w);
    void SetUniform1i(const char* name, GLint x);
    void SetUniform2i(const char* name, GLint x, GLint y);
    void SetUniform3i(const char* name, GLint x, GLint y, GLint z);
    void SetUniform4i(const char* name, GLint x, GLint y, GLint z, GLint w);
    void SetUniformMatrix4(const char* name, const float* m, bool transpose);
    void SetUniformMatrix4Array(const char* name, GLsizei count, const float* m); // column-major
    void SetUniformMatrix4(GLint location, const float* m, bool transpose);

    // The driver's answers (-1 / GL_INVALID_INDEX when the program did not link); uniform locations
    // as read once at link.
    GLint GetUniformLocation(const char* name) const;
    GLuint GetUniformBlockIndex(const char* name) const;
    GLint GetAttribLocation(const char* name) const;
    // Effective only before linking.
    void BindAttribLocation(GLuint index, const char* name);
    // Binds the named block of this program to the buffer's binding point.
    void BindUniformBlock(const OGL_UNIFORM_BUFFER& buffer, const char* blockName);

    // Fixed layouts on the bound array buffer. PositionUV: attribute 0 = 3 floats at byte 0,
    // attribute 1 = 2 floats at byte 12, stride 20. Position: attribute 0 = 3 floats, stride 12.
    static void EnablePositionUV();
    static void EnablePosition();
    static void DisablePositionUV();
    static void DisablePosition();
    static void VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                    GLsizei stride, const void* offset);
    static void DisableVertexAttribArray(GLuint index);

    GLuint GetProgram() const { return program; }
    uint16_t GetNumber() const { return number; }
    bool IsLinked() const { return linked; }

private:
    // Writes the non-empty info logs to "SHADER_ERRORS\sh_<number>_error.txt" in the start folder.
    void WriteErrorDump() const;
    // Reads every active uniform's location once the program has linked (array elements under
    // "name", "name[0]", ... "name[n-1]", as the driver accepts them).
    void CacheUniformLocations();
    // Location of a uniform from the cache, or -1 when it has none or the program cannot take
    // uniforms. Never asks the driver.
    GLint Locate(const char* name) const;
    // Calls write(location) when the name has a location: the one body of every named setter.
    template <typename Write> void SetAt(const char* name, Write write)
    {
        const GLint location = Locate(name);
        if (location >= 0)
            write(location);
    }

    struct UNIFORM_LOCATION
    {
        std::string name;
        GLint location;
    };

    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLuint geometryShader = 0;
    uint16_t number;
    bool linked = false;
    std::vector<UNIFORM_LOCATION> uniforms; // filled at link; cleared by Release
};
