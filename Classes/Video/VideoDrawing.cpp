/*
 * Draws one GL texture as a rectangle centred in a view of a framebuffer, with a flat colour
 * around it. DrawVideoFrame takes the device's context, clears the view, works out the rectangle
 * in clip space from the scaling mode and draws its four corners with the program that
 * MovieProgram builds on first use. GL state is changed directly here, so both ways out tell the
 * device through FinishExternalAccess.
 */
#include "Classes/Video/VideoDrawing.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Draws the frame's texture over a rectangle given in clip space; corners come from the vertex index.
const char* const kMovieVertex = "#version 300 es\n"
                                 "uniform vec4 u_Rect;\n"
                                 "out vec2 v_UV;\n"
                                 "void main() {\n"
                                 "  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                 "  v_UV = c;\n"
                                 "  gl_Position = vec4(mix(u_Rect.xy, u_Rect.zw, c), 0.0, 1.0);\n"
                                 "}\n";
const char* const kMovieFragment = "#version 300 es\n"
                                   "precision mediump float;\n"
                                   "uniform sampler2D u_Movie;\n"
                                   "in vec2 v_UV;\n"
                                   "out vec4 color;\n"
                                   "void main() { color = vec4(texture(u_Movie, v_UV).rgb, 1.0); }\n";

// Returns 0 when the source does not compile, with the shader object already deleted, so the
// caller has just the name to check.
GLuint CompileMovieShader(GLenum kind, const char* source)
{
    GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &source, nullptr);
    gGL.glCompileShader(shader);
    GLint ok = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        gGL.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Made once for the context the movies draw in.
GLuint MovieProgram()
{
    static GLuint program = 0;
    static bool tried = false;
    // One attempt only: after a failure the stored 0 comes back on later calls, without compiling
    // again for each frame.
    if (tried)
        return program;
    tried = true;
    GLuint vertex = CompileMovieShader(GL_VERTEX_SHADER, kMovieVertex);
    GLuint fragment = CompileMovieShader(GL_FRAGMENT_SHADER, kMovieFragment);
    if (vertex != 0 && fragment != 0)
    {
        program = gGL.glCreateProgram();
        gGL.glAttachShader(program, vertex);
        gGL.glAttachShader(program, fragment);
        gGL.glLinkProgram(program);
        GLint ok = 0;
        gGL.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            gGL.glDeleteProgram(program);
            program = 0;
            ZANTH_LOG_ERROR("The movie's drawing program does not link");
        }
    }
    gGL.glDeleteShader(vertex);
    gGL.glDeleteShader(fragment);
    return program;
}

} // namespace

bool DrawVideoFrame(intptr_t texture, int width, int height, unsigned framebuffer, int viewWidth, int viewHeight,
                    const float background[4], int scalingMode)
{
    // A render thread lends the device's context for the drawing.
    GfxDeviceOwnershipScope ownership;
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glViewport(0, 0, viewWidth, viewHeight);
    // The scissor and the colour mask limit glClear too, so both are opened before it.
    gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glClearColor(background[0], background[1], background[2], background[3]);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    // Without a frame or a view that has an area the program stays 0, which also keeps the
    // divisions below from meeting a zero.
    const GLuint program = texture != 0 && width > 0 && height > 0 && viewWidth > 0 && viewHeight > 0 ? MovieProgram() : 0;
    if (program == 0)
    {
        // The device's state went behind its back either way.
        GetGfxDevice().FinishExternalAccess();
        return false;
    }
    float w = float(width), h = float(height);
    // For a 1920x1080 frame in a 1000x1000 view, fit is about 0.52 and fill about 0.93: mode 1
    // gives 1000x562.5, mode 2 about 1778x1000, whose sides fall outside the view and are clipped.
    const float fit = std::min(float(viewWidth) / w, float(viewHeight) / h);
    const float fill = std::max(float(viewWidth) / w, float(viewHeight) / h);
    switch (scalingMode)
    {
    case 1: w *= fit, h *= fit; break;
    case 2: w *= fill, h *= fill; break;
    case 3: w = float(viewWidth), h = float(viewHeight); break;
    default: break;
    }
    // The rectangle in clip space, centred.
    const float x1 = w / float(viewWidth), y1 = h / float(viewHeight);
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glUseProgram(program);
    // Clip space runs from -1 to 1, so a picture half as wide as the view spans -0.5 to 0.5.
    const float rect[4] = {-x1, -y1, x1, y1};
    gGL.glUniform4fv(gGL.glGetUniformLocation(program, "u_Rect"), 1, rect);
    gGL.glUniform1i(gGL.glGetUniformLocation(program, "u_Movie"), 0);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    // No vertex data is needed: the shader turns indices 0 to 3 into (0,0), (1,0), (0,1) and
    // (1,1), the order a strip expects.
    gGL.glBindVertexArray(0);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gGL.glUseProgram(0);
    GetGfxDevice().FinishExternalAccess();
    return true;
}
