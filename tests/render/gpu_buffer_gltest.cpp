// The three buffer wrappers on a real context: storage and contents read back, the name deleted with
// the wrapper, the uniform buffer's bound range, and the buffer texture's size, attachment and
// unbinding.
#include "render/gpu_buffer.h"
#include "render/texture_buffer.h"
#include "render/uniform_buffer.h"
#include "render_gl_fixture.h"

#include <cstring>

using namespace render_test;

namespace
{
using BufferGL = RenderGL;
}

// The tests write through a wrapper and then ask GL itself for the result, so a wrapper's own
// records are not taken as proof. Many of these queries go by target or texture unit, not by name,
// so they depend on what was bound last, and the order of calls matters.
TEST_F(BufferGL, DataAndSubDataLandInTheBuffer)
{
    OGL_BUFFER buffer(GL_ARRAY_BUFFER);
    EXPECT_NE(buffer.GetName(), 0u);
    EXPECT_EQ(buffer.GetTarget(), GLenum(GL_ARRAY_BUFFER));
    const float data[4] = {1, 2, 3, 4};
    buffer.SetData(sizeof data, data, GL_STATIC_DRAW);
    const float patch[2] = {20, 30};
    // The offset is in bytes: 4 skips one float, so 20 and 30 replace elements 1 and 2 while 1 and
    // 4 stay.
    buffer.SetSubData(4, sizeof patch, patch);
    EXPECT_EQ(ReadBufferFloats(GL_ARRAY_BUFFER, buffer.GetName(), 0, 4), (std::vector<float>{1, 20, 30, 4}));
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer.GetName()) << "operations leave the buffer bound";

    // The mapped pointer is valid only until Unmap, so element 3 is checked before that.
    const float* mapped = static_cast<const float*>(buffer.Map(GL_READ_ONLY));
    ASSERT_NE(mapped, nullptr);
    EXPECT_FLOAT_EQ(mapped[3], 4.0f);
    buffer.Unmap();

    OGL_BUFFER indices(GL_ELEMENT_ARRAY_BUFFER);
    // Null data reserves 12 bytes without filling them. The size query below reads whichever
    // buffer is bound to the target, which is still this one.
    indices.SetData(12, nullptr, GL_STATIC_DRAW);
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 12);
    // Destruction deletes the name (a bound buffer too, which also unbinds it) and nothing else.
    const GLuint name = buffer.GetName();
    // Kept outside the block so that the name can be tested after its wrapper is destroyed.
    GLuint gone = 0;
    {
        OGL_BUFFER temporary(GL_ARRAY_BUFFER);
        gone = temporary.GetName();
        // GL counts a generated name as a buffer only once it has been bound, so the check below
        // needs this call.
        temporary.Bind();
        EXPECT_TRUE(glIsBuffer(gone));
    }
    EXPECT_FALSE(glIsBuffer(gone)) << "the destroyed buffer's name is still in use";
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "deleting the bound buffer unbinds it";
    EXPECT_TRUE(glIsBuffer(name));
}

TEST_F(BufferGL, UniformBufferExposesItsWholeRangeAtItsBindingPoint)
{
    OGL_UNIFORM_BUFFER uniforms(0, 128);
    // A second buffer at another binding point shows that each BindRange changes its own point and
    // leaves the other alone.
    OGL_UNIFORM_BUFFER second(2, 80);
    uniforms.Allocate(nullptr, GL_DYNAMIC_DRAW);
    uniforms.BindRange();
    second.Allocate(nullptr, GL_DYNAMIC_DRAW);
    second.BindRange();
    // The start begins at -1 so that the expected 0 can only come from the query.
    GLint bound = 0, start = -1, size = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_START, 0, &start);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, 0, &size);
    EXPECT_EQ(static_cast<GLuint>(bound), uniforms.GetBuffer().GetName());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(size, 128);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, 2, &size);
    EXPECT_EQ(static_cast<GLuint>(bound), second.GetBuffer().GetName());
    EXPECT_EQ(size, 80);
    EXPECT_EQ(second.GetBindingPoint(), 2u);

    const float weights[3] = {0.5f, 0.25f, 1.0f};
    // Twelve bytes go in at byte 4, filling bytes 4 to 15, and are read back from the same offset.
    second.Update(4, sizeof weights, weights);
    const std::vector<float> back = ReadBufferFloats(GL_UNIFORM_BUFFER, second.GetBuffer().GetName(), 4, 3);
    EXPECT_EQ(back, (std::vector<float>{0.5f, 0.25f, 1.0f}));
}

TEST_F(BufferGL, TextureBufferSizesItsStorageAndLeavesNoTextureBound)
{
    OGL_TEXTURE_BUFFER morph(GL_RGBA32F);
    // Four 32-bit floats make 16 bytes per texel.
    EXPECT_EQ(morph.GetElementSize(), 16);
    std::vector<float> texels(400, 1.5f);
    // Upload counts texels, not bytes or floats: 100 texels of 16 bytes take the 400 floats and
    // give 1600 bytes.
    morph.Upload(100, texels.data(), GL_STATIC_DRAW);
    GLint size = 0;
    glBindBuffer(GL_TEXTURE_BUFFER, morph.GetBuffer().GetName());
    glGetBufferParameteriv(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 1600);
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &texture);
    EXPECT_EQ(texture, 0);

    // Texture bindings belong to the active unit, so Bind and the queries act on unit 1 here. The
    // unit is then cleared and unit 0 made active again for the code that follows.
    glActiveTexture(GL_TEXTURE1);
    morph.Bind();
    glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &texture);
    EXPECT_EQ(static_cast<GLuint>(texture), morph.GetTexture());
    GLint store = 0;
    glGetIntegerv(GL_TEXTURE_BUFFER_DATA_STORE_BINDING, &store);
    EXPECT_EQ(static_cast<GLuint>(store), morph.GetBuffer().GetName());
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);

    // GL_RGBA16F is replaced by GL_R32F, and the element size follows the replacement: 4 bytes, so
    // 10 texels take 40.
    OGL_TEXTURE_BUFFER fallback(GL_RGBA16F);
    EXPECT_EQ(fallback.GetInternalFormat(), GLenum(GL_R32F));
    EXPECT_EQ(fallback.GetElementSize(), 4);
    fallback.Upload(10, texels.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, fallback.GetBuffer().GetName());
    glGetBufferParameteriv(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 40);
}
