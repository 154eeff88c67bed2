/*
 * Draws chunks of the ES 2 dynamic vertex buffer with a plain red program and judges them by
 * pixels, counted GL calls, frame statistics and attribute state. The fixture binds the program
 * and clears to black, so a red pixel shows that a quad covered it. The tests keep one order:
 * GetChunk hands out memory, ReleaseChunk states how much of it was used, and DrawChunk issues the
 * draws. The recording device and the draw state are handed to the buffer by each test and
 * inspected afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/VBOGLES20.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// Position in attribute 0, a fixed red: enough to see which vertices a draw reads.
GLuint MakeRedProgramGles2()
{
    const char* vs = "attribute vec4 a_pos; void main() { gl_Position = a_pos; }";
    const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
    GLuint program = gGL.glCreateProgram();
    for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}})
    {
        GLuint shader = gGL.glCreateShader(type);
        gGL.glShaderSource(shader, 1, &text, nullptr);
        gGL.glCompileShader(shader);
        gGL.glAttachShader(program, shader);
        // The program holds on to the attached shader, so GL frees it together with the program.
        gGL.glDeleteShader(shader);
    }
    // Attribute locations take effect at link time, so this must come before glLinkProgram.
    gGL.glBindAttribLocation(program, 0, "a_pos");
    gGL.glLinkProgram(program);
    return program;
}

class DynamicVBOGLES2 : public GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        program = MakeRedProgramGles2();
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        gGL.glViewport(0, 0, kTestWidth, kTestHeight);
        gGL.glDisable(GL_DEPTH_TEST);
        gGL.glDisable(GL_BLEND);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        gGL.glUseProgram(program);
        // Enabled arrays are recorded in the bound vertex array object, so the default one is
        // bound before they are turned off.
        gGL.glBindVertexArray(0);
        DisableAllVertexArraysGLES();
        positions.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    void TearDown() override
    {
        DisableAllVertexArraysGLES();
        // A program still in use would only be marked for deletion, so it is unbound first.
        gGL.glUseProgram(0);
        gGL.glDeleteProgram(program);
    }
    // A quad of the chunk's layout (position only) covering x0..x1 of clip space.
    static void WriteQuad(float* out, float x0, float x1)
    {
        // The corners run from bottom left over top left and top right to bottom right, at full
        // height.
        const float v[12] = {x0, -1, 0, x0, 1, 0, x1, 1, 0, x1, -1, 0};
        std::memcpy(out, v, sizeof(v));
    }
    RecordingGfxDevice device;
    DrawStateGLES20 state;
    ChannelBindings positions;
    GLuint program = 0;
};
} // namespace

TEST_F(DynamicVBOGLES2, QuadsDrawThroughTheSharedListAndCountHalfTheirVertices)
{
    DynamicGLES2VBO vbo(device, state);
    void* vertices = nullptr;
    // No index pointer is passed: the quads take their indices from the shared list.
    ASSERT_TRUE(vbo.GetChunk(1u << kShaderChannelVertex, 8, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    WriteQuad(static_cast<float*>(vertices), -1, 0);
    // One quad is 12 floats. Clip space from 0 to 0.5 stays empty, which the middle pixel checks.
    WriteQuad(static_cast<float*>(vertices) + 12, 0.5f, 1);
    vbo.ReleaseChunk(8, 0);
    const int before = device.GetFrameStats().GetDraw().primitives;
    GLCallTrace trace;
    vbo.DrawChunk(positions);
    EXPECT_EQ(trace.Count("glDrawElements"), 1);
    // Two quads make four triangles, half of the eight vertices.
    EXPECT_EQ(device.GetFrameStats().GetDraw().primitives - before, 4);
    EXPECT_EQ(device.CountCalls("BeforeDrawCall"), 1u);
    EXPECT_EQ(ReadTestPixel(10, 30).r, 255);
    EXPECT_EQ(ReadTestPixel(40, 30).r, 0);
    EXPECT_EQ(ReadTestPixel(60, 30).r, 255);
}

TEST_F(DynamicVBOGLES2, QuadsBeyondTheSharedListAreDrawnInParts)
{
    // Ten quads more than the list can index, so one full draw and one of ten quads are expected.
    const uint32_t quads = DynamicGLES2VBO::kQuadListQuads + 10;
    DynamicGLES2VBO vbo(device, state);
    void* vertices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(1u << kShaderChannelVertex, quads * 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    float* out = static_cast<float*>(vertices);
    // This 12 is the bytes of one position, while the offset below counts 12 floats per quad.
    // Zeroed quads cover no pixels, so only the two written ones show.
    std::memset(out, 0, size_t(quads) * 4 * 12); // degenerate quads
    WriteQuad(out, -1, -0.5f);
    // The first quad of the second part: only drawn when that part reads from its own first vertex.
    WriteQuad(out + size_t(DynamicGLES2VBO::kQuadListQuads) * 12, 0.5f, 1);
    vbo.ReleaseChunk(quads * 4, 0);
    GLCallTrace trace;
    vbo.DrawChunk(positions);
    EXPECT_EQ(trace.Count("glDrawElements"), 2);
    EXPECT_EQ(ReadTestPixel(5, 30).r, 255);
    EXPECT_EQ(ReadTestPixel(32, 30).r, 0);
    EXPECT_EQ(ReadTestPixel(60, 30).r, 255);
}

TEST_F(DynamicVBOGLES2, ChunksThatCannotBeDrawnDrawNothing)
{
    DynamicGLES2VBO vbo(device, state);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Room for 8 vertices when none are asked for.
    const uint32_t all = 0x3F;
    ASSERT_TRUE(vbo.GetChunk(all, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_GE(vbo.GetVertexChunkCapacity(), 8 * GetDefaultVertexStride(all));
    // A strip uses no indices, so the pointer is null even though its address was passed.
    EXPECT_EQ(indices, nullptr);

    struct Case
    {
        DynamicVBO::RenderMode mode;
        uint32_t vertices, indices;
        bool error;
    } cases[] = {
        {DynamicVBO::kDrawIndexedTriangles, 3, 0, false}, // vertices but no indices
        {DynamicVBO::kDrawTriangleStrip, 0, 0, false},
        {DynamicVBO::kDrawTriangleStrip, 100000, 0, true}, // more than the chunk holds
        {DynamicVBO::kDrawIndexedTriangles, 3, 100000, true},
    };
    for (const Case& c : cases)
    {
        // Each round asks for the same room; what varies is the mode and the counts given to
        // ReleaseChunk. The log opens before the release and the trace after it, so the trace sees
        // the draw alone.
        ASSERT_TRUE(vbo.GetChunk(1u << kShaderChannelVertex, 3, 3, c.mode, &vertices, &indices));
        LogCapture log;
        vbo.ReleaseChunk(c.vertices, c.indices);
        GLCallTrace trace;
        vbo.DrawChunk(positions);
        // No GL call of any kind is accepted, so a refused chunk must not even set up its
        // attributes.
        EXPECT_EQ(trace.Total(), 0) << c.vertices << " " << c.indices;
        EXPECT_EQ(log.CountContaining("more than it holds"), c.error ? 1u : 0u);
    }
}

TEST_F(DynamicVBOGLES2, AnAbsentChannelsAttributeIsDisabled)
{
    DynamicGLES2VBO vbo(device, state);
    // Both draws use these bindings, so a change in the enabled attributes comes from the chunk's
    // channels alone.
    ChannelBindings withColor = positions;
    withColor.Bind(kShaderChannelColor, kVertexCompColor);
    void* vertices = nullptr;
    // A chunk with colours enables attribute 1 ...
    vbo.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 3, 0, DynamicVBO::kDrawTriangleStrip,
                 &vertices, nullptr);
    vbo.ReleaseChunk(3, 0);
    vbo.DrawChunk(withColor);
    // Attribute n sits in bit n + 1 of this mask: position gives 0x2 and colour 0x4, together 0x6.
    EXPECT_EQ(GetEnabledVertexArraysGLES2(), 0x6u);
    EXPECT_TRUE(state.vertexColorPresent);
    // ... and one without them turns it off rather than leaving it pointed at the old chunk.
    vbo.GetChunk(1u << kShaderChannelVertex, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr);
    vbo.ReleaseChunk(3, 0);
    GLCallTrace trace;
    vbo.DrawChunk(withColor);
    EXPECT_EQ(trace.Count("glDisableVertexAttribArray"), 1);
    EXPECT_EQ(trace.Count("glEnableVertexAttribArray"), 0);
    // Only the position bit is left, 0x6 - 0x4. That attribute was enabled already, hence no
    // enable call.
    EXPECT_EQ(GetEnabledVertexArraysGLES2(), 0x2u);
    EXPECT_FALSE(state.vertexColorPresent);
    EXPECT_EQ(state.topology, 1);
}
