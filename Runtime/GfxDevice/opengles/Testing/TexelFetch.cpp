/*
 * Reads a texel or the size of a mip level by drawing one pixel with a small shader and reading it
 * back. Both fetch functions go through Draw, which overwrites pixel (0, 0) of the main frame
 * buffer, so a test should check its own picture first.
 */
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"

#include <string>

#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Makes one triangle from the vertex number without any vertex buffer: 0, 1 and 2 give (-1, -1),
// (3, -1) and (-1, 3), which covers the whole viewport.
const char kVertex[] = "#version 300 es\n"
                       "void main() {\n"
                       "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
                       "  gl_Position = vec4(p, 0.0, 1.0);\n"
                       "}\n";
// mode 0: the texel; mode 1: the level size (width in red, height in green, both as integers / 255).
const char kFragment[] = "#version 300 es\n"
                         "precision highp float;\n"
                         "uniform highp sampler2D tex;\n"
                         "uniform ivec3 where;\n"
                         "uniform int mode;\n"
                         "out vec4 color;\n"
                         "void main() {\n"
                         "  if (mode == 0) color = texelFetch(tex, where.xy, where.z);\n"
                         "  else { ivec2 s = textureSize(tex, where.z); color = vec4(vec2(s) / 255.0, 0.0, 1.0); }\n"
                         "}\n";

// Linked on first use and kept; the name is valid in the context that was current then.
GLuint Program()
{
    static GLuint program = 0;
    if (program)
        return program;
    auto compile = [](GLenum type, const char* text) {
        GLuint shader = gGL.glCreateShader(type);
        gGL.glShaderSource(shader, 1, &text, nullptr);
        gGL.glCompileShader(shader);
        return shader;
    };
    program = gGL.glCreateProgram();
    gGL.glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
    gGL.glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
    gGL.glLinkProgram(program);
    return program;
}

Pixel Draw(uint32_t texture, int level, int x, int y, int mode)
{
    GLint framebuffer = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glBindVertexArray(0);
    // Any of these tests, blending or a colour mask left by an earlier draw could drop or alter
    // the pixel.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_STENCIL_TEST);
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glViewport(0, 0, 1, 1);
    const GLuint program = Program();
    gGL.glUseProgram(program);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glUniform1i(gGL.glGetUniformLocation(program, "tex"), 0);
    // Order matches the shader, which takes the position from xy and the level from z.
    const GLint where[3] = {x, y, level};
    gGL.glUniform3iv(gGL.glGetUniformLocation(program, "where"), 1, where);
    gGL.glUniform1i(gGL.glGetUniformLocation(program, "mode"), mode);
    gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
    const Pixel pixel = ReadTestPixel(0, 0);
    // Put back after the read, because ReadTestPixel moves the read binding and this sets both.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    // The direct GL calls above went past the device, so its record of the state no longer holds.
    GetGfxDevice().InvalidateState();
    return pixel;
}
} // namespace

Pixel FetchTexel2D(uint32_t texture, int level, int x, int y)
{
    return Draw(texture, level, x, y, 0);
}

void FetchLevelSize2D(uint32_t texture, int level, int& width, int& height)
{
    // The shader writes size / 255, so a width of 64 comes back as 64 from an 8-bit channel. Sizes
    // above 255 are clamped and read as 255.
    const Pixel pixel = Draw(texture, level, 0, 0, 1);
    width = pixel.r;
    height = pixel.g;
}
