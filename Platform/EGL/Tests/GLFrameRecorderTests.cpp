/*
 * Records the GL calls of one drawn frame and checks that replaying them gives the same pixels,
 * even after the memory they read has been overwritten. Calls go through the shared table gGL, and
 * a GLFrameRecorder takes them from its construction until Stop hands over the recording. The
 * fixture makes the context and the GL objects first, then a test draws, stops the recorder, reads
 * the screen and compares. A second test covers calls that a recording leaves out but counts and
 * names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFrameRecorder.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/Tests/TestProgram.h"

namespace
{
constexpr int kScreenWidth = 16, kScreenHeight = 8;

// Its GL objects exist before a test constructs a recorder, so a recorded frame only uses them.
// Buffers generated during the recording would be skipped, and a replay could not make them again.
class RecorderContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EGLContextSettings settings;
        settings.width = kScreenWidth;
        settings.height = kScreenHeight;
        ASSERT_TRUE(CreateMainEGLContext(settings)) << GetEGLFailureReason();
        const char* vertex = "#version 300 es\nin vec2 position;\nin vec2 uv;\nout vec2 v_uv;\n"
                             "void main() { v_uv = uv; gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fragment = "#version 300 es\nprecision mediump float;\nuniform vec4 tint;\nuniform sampler2D image;\n"
                               "in vec2 v_uv;\nout vec4 color;\nvoid main() { color = tint * texture(image, v_uv); }\n";
        // DrawFrame feeds position through attribute 0 and uv through attribute 1, so the program
        // has to have them at these locations.
        m_Program = LinkTestProgram(vertex, fragment, {"position", "uv"});
        ASSERT_NE(m_Program, 0u);
        gGL.glGenVertexArrays(1, &m_Array);
        gGL.glGenBuffers(1, &m_Buffer);
        gGL.glGenBuffers(1, &m_Indices);
        gGL.glGenTextures(1, &m_Texture);
        // Stays bound for the whole test: DrawFrame uploads to it and samples it through unit 0
        // without binding it again.
        gGL.glBindTexture(GL_TEXTURE_2D, m_Texture);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // With only level 0 present, the default mipmapped minifying filter would leave the
        // texture incomplete. Nearest sampling also keeps the four texels as unblended blocks.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
        gGL.glViewport(0, 0, kScreenWidth, kScreenHeight);
    }
    void TearDown() override
    {
        // The objects are deleted while their context still exists.
        gGL.glDeleteTextures(1, &m_Texture);
        gGL.glDeleteBuffers(1, &m_Buffer);
        gGL.glDeleteBuffers(1, &m_Indices);
        gGL.glDeleteVertexArrays(1, &m_Array);
        gGL.glDeleteProgram(m_Program);
        DestroyMainEGLContext();
    }

    // A frame the way a device draws one: a texture upload, vertices written through a mapped buffer
    // (flushed in two ranges), a uniform, indices from client memory, then the same again through
    // glBufferSubData and a plain upload. Every source is scribbled over once used, so that a replay
    // can only draw right from its own copies.
    void DrawFrame(float red)
    {
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        gGL.glUseProgram(m_Program);
        gGL.glBindVertexArray(m_Array);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        gGL.glEnableVertexAttribArray(0);
        gGL.glEnableVertexAttribArray(1);
        gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        gGL.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        gGL.glUniform1i(gGL.glGetUniformLocation(m_Program, "image"), 0);

        std::vector<uint8_t> texels = {255, 255, 255, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 255, 255};
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        std::fill(texels.begin(), texels.end(), 7);

        // The left half of the screen through a mapped buffer.
        const float left[] = {-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, 1, -1, 1, 0, 1};
        // Makes a store of 64 bytes (four vertices of 16) without contents. The later
        // glBufferSubData writes 64 bytes too, so it fits exactly.
        gGL.glBufferData(GL_ARRAY_BUFFER, sizeof left, nullptr, GL_STREAM_DRAW);
        auto* mapped = static_cast<uint8_t*>(gGL.glMapBufferRange(
            GL_ARRAY_BUFFER, 0, sizeof left, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        // A failure here returns from DrawFrame only; the calling test goes on.
        ASSERT_NE(mapped, nullptr);
        std::memcpy(mapped, left, sizeof left);
        // With explicit flushing only flushed ranges are sure to reach the buffer: bytes 0 to 31
        // hold the first two vertices, 32 to 63 the last two. The unmap must come before the draw.
        gGL.glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, 32);
        gGL.glFlushMappedBufferRange(GL_ARRAY_BUFFER, 32, 32);
        gGL.glUnmapBuffer(GL_ARRAY_BUFFER);
        float tint[] = {red, 1, 1, 1};
        gGL.glUniform4fv(gGL.glGetUniformLocation(m_Program, "tint"), 1, tint);
        tint[1] = 0;
        std::vector<GLushort> indices = {0, 1, 2, 0, 2, 3};
        // With no element buffer bound, the last argument of glDrawElements is an address in
        // client memory, not an offset.
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices.data());
        // Zeroed indices give triangles without area, so a replay reading this memory would lose
        // the left half.
        std::fill(indices.begin(), indices.end(), GLushort(0));

        // The right half through glBufferSubData, drawn as a strip, in another tint.
        std::vector<float> right = {0.5f, -1, 0, 0, 1, -1, 1, 0, 0.5f, 1, 0, 1, 1, 1, 1, 1};
        gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(right.size() * sizeof(float)), right.data());
        std::fill(right.begin(), right.end(), 0.0f);
        const float green[] = {0.5f, 0.25f, 1, 1};
        gGL.glUniform4fv(gGL.glGetUniformLocation(m_Program, "tint"), 1, green);
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        // A square in the middle from client memory, indexed from a buffer, as an immediate draw is.
        std::vector<float> square = {-0.25f, -0.5f, 0, 0, 0.25f, -0.5f, 1, 1, 0.25f, 0.5f, 1, 0, -0.25f, 0.5f, 0, 1};
        const GLushort quad[] = {0, 1, 2, 0, 2, 3};
        // Client memory vertex pointers are accepted only on the default vertex array, which has
        // its own attribute enables and element buffer binding.
        gGL.glBindVertexArray(0);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
        gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gGL.glEnableVertexAttribArray(0);
        gGL.glEnableVertexAttribArray(1);
        gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, square.data());
        gGL.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, square.data() + 2);
        // GL reads the square only at this draw, so it must stay intact until here. The null is
        // offset 0 in m_Indices.
        gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        std::fill(square.begin(), square.end(), 0.0f);
        gGL.glFinish();
    }

    static std::vector<uint8_t> ReadScreen()
    {
        std::vector<uint8_t> pixels;
        ReadMainFramebuffer(pixels);
        return pixels;
    }

    GLuint m_Program = 0, m_Array = 0, m_Buffer = 0, m_Indices = 0, m_Texture = 0;
};

TEST_F(RecorderContext, AReplayDrawsTheRecordedFrameFromItsOwnCopies)
{
    GLFrameRecorder recorder;
    DrawFrame(0.5f);
    // Stopped before the read-back, so that ReadScreen's calls stay out of the recording.
    GLFrameRecording frame = recorder.Stop();
    const std::vector<uint8_t> drawn = ReadScreen();
    ASSERT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));

    // Another frame in between, in another tint.
    DrawFrame(1.0f);
    // Without a different picture on screen, a replay that drew nothing would pass. Only the left
    // half's tint differs: its white texel gives a red of about 128 at 0.5 and 255 at 1.0.
    ASSERT_NE(ReadScreen(), drawn);

    frame.Replay();
    EXPECT_EQ(gGL.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(ReadScreen(), drawn);
    EXPECT_EQ(frame.SkippedCount(), 0u);
    // The uniform locations' look-ups are queries: not kept, not skipped.
    EXPECT_GT(frame.CallCount(), 20u);

    // A replay draws the same every time, and the recorder is gone: the table is the library's again.
    frame.Replay();
    EXPECT_EQ(ReadScreen(), drawn);
    const size_t calls = frame.CallCount();
    DrawFrame(1.0f);
    EXPECT_EQ(frame.CallCount(), calls);
}

TEST_F(RecorderContext, ObjectsMadeOrDestroyedWhileRecordingAreSkippedAndNamed)
{
    GLFrameRecorder recorder;
    GLuint buffer = 0;
    gGL.glGenBuffers(1, &buffer);
    gGL.glDeleteBuffers(1, &buffer);
    // Deletes nothing, yet counts as a skipped call: one glGenBuffers and two glDeleteBuffers make
    // three, while the names list each function once.
    gGL.glDeleteBuffers(0, nullptr);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    gGL.glBindVertexArray(m_Array);
    GLFrameRecording frame = recorder.Stop();

    EXPECT_EQ(frame.SkippedCount(), 3u);
    EXPECT_EQ(frame.SkippedNames(), (std::vector<std::string>{"glGenBuffers", "glDeleteBuffers"}));
    EXPECT_EQ(frame.CallCount(), 1u) << "the bind";
    EXPECT_NE(buffer, 0u) << "the skipped calls still ran";
}
} // namespace
