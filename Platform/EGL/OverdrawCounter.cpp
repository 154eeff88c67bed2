/*
 * Counts how often each pixel is drawn by swapping draw entries of gGL for wrappers that make the
 * real call and then repeat it into a private stencil buffer. StartCountingOverdraw first copies
 * the table into gCounter.real, and the helpers call GL through that copy. Blits are not repeated
 * but kept as rectangles until FinishOverdrawFrame, which reads the stencil back, adds the
 * rectangles, turns the counts into figures and resizes the buffer for the next frame. The state
 * sits in gCounter without locking, so the calls belong on the one thread that holds the context.
 */
#include "Platform/EGL/OverdrawCounter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"

namespace
{
// Reading stencil back in OpenGL ES needs this extension; its format enum is the desktop one.
constexpr GLenum kStencilIndex = 0x1901;

struct Counter
{
    bool counting = false;
    // Decided at each start from the version string; it selects separate draw and read bindings
    // and the queries that need OpenGL ES 3.
    bool es3 = false;
    // the entries the wrappers call (what the table held when counting started)
    GLFunctionTable real;
    GLuint framebuffer = 0, stencil = 0;
    // the counting buffer's size, and the size the frame's viewports asked for
    int width = 0, height = 0;
    // Grown by CountDraw and used at the end of the frame, so a viewport larger than the buffer is
    // cut off in this frame and fits from the next one.
    int neededWidth = 0, neededHeight = 0;
    // colour blits of the frame: x0, y0, x1, y1 of what they wrote
    std::vector<GLint> blits;
    std::vector<uint8_t> counts;
    OverdrawFigures last;
    int frames = 0;
    bool logFrames = false;
};
Counter gCounter;

GLint GetInteger(GLenum name)
{
    GLint value = 0;
    gCounter.real.glGetIntegerv(name, &value);
    return value;
}

bool IsOn(GLenum capability)
{
    GLboolean value = GL_FALSE;
    gCounter.real.glGetBooleanv(capability, &value);
    return value == GL_TRUE;
}

GLenum DrawBinding()
{
    return gCounter.es3 ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// The frame buffers bound for drawing and reading, put back as they were.
struct FramebufferBindings
{
    GLint draw = 0, read = 0;

    void Save()
    {
        draw = GetInteger(GL_FRAMEBUFFER_BINDING);
        read = gCounter.es3 ? GetInteger(GL_READ_FRAMEBUFFER_BINDING) : draw;
    }

    void Restore() const
    {
        const GLFunctionTable& gl = gCounter.real;
        if (gCounter.es3)
        {
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        }
        else
            gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(draw));
    }
};

// The stencil state of both faces, which the counting draw replaces for a moment.
struct StencilState
{
    bool enabled;
    GLint func[2], ref[2], mask[2], fail[2], depthFail[2], pass[2], write[2];

    void Save()
    {
        // Front and back are saved apart because the caller may have set them differently, while
        // the counting draw sets both with one call. The order of the names here must match the
        // order of the field pointers below.
        const GLenum names[2][7] = {
            {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
             GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
            {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_FAIL,
             GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_WRITEMASK}};
        enabled = IsOn(GL_STENCIL_TEST);
        for (int face = 0; face < 2; ++face)
        {
            GLint* fields[7] = {&func[face], &ref[face], &mask[face], &fail[face],
                                &depthFail[face], &pass[face], &write[face]};
            for (int i = 0; i < 7; ++i)
                *fields[i] = GetInteger(names[face][i]);
        }
    }

    void Restore() const
    {
        const GLFunctionTable& gl = gCounter.real;
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (int face = 0; face < 2; ++face)
        {
            gl.glStencilFuncSeparate(faces[face], GLenum(func[face]), ref[face], GLuint(mask[face]));
            gl.glStencilOpSeparate(faces[face], GLenum(fail[face]), GLenum(depthFail[face]), GLenum(pass[face]));
            gl.glStencilMaskSeparate(faces[face], GLuint(write[face]));
        }
        (enabled ? gl.glEnable : gl.glDisable)(GL_STENCIL_TEST);
    }
};

// Makes the draw again into the counting buffer, adding one at every pixel it rasterises.
template <typename Draw>
void CountDraw(const Draw& draw)
{
    const GLFunctionTable& gl = gCounter.real;
    // Nothing is rasterised; a second draw would also capture its vertices twice.
    if (gCounter.framebuffer == 0 ||
        (gCounter.es3 && (IsOn(GL_RASTERIZER_DISCARD) || IsOn(GL_TRANSFORM_FEEDBACK_ACTIVE))))
        return;
    GLint viewport[4] = {};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    // The far edge matters, not just the size: a viewport at x 100 that is 800 wide needs a buffer
    // 900 wide.
    gCounter.neededWidth = std::max(gCounter.neededWidth, viewport[0] + viewport[2]);
    gCounter.neededHeight = std::max(gCounter.neededHeight, viewport[1] + viewport[3]);
    FramebufferBindings bindings;
    bindings.Save();
    StencilState stencil;
    stencil.Save();
    gl.glBindFramebuffer(DrawBinding(), gCounter.framebuffer);
    // The buffer has no depth: the depth test passes everywhere, whatever the draw set.
    gl.glEnable(GL_STENCIL_TEST);
    gl.glStencilFunc(GL_ALWAYS, 0, 0xff);
    // GL_INCR stops at 255 instead of wrapping to 0, so a pixel drawn 300 times reads 255. The
    // first operation is for a failed stencil test, which GL_ALWAYS rules out.
    gl.glStencilOp(GL_KEEP, GL_INCR, GL_INCR);
    gl.glStencilMask(0xff);
    draw();
    stencil.Restore();
    bindings.Restore();
}

// The call goes through gCounter.real because gGL.glDrawArrays is this wrapper while counting, and
// calling that would recurse without end. The real draw comes first, and CountDraw puts back the
// bindings and stencil state it changes, so the caller finds the state it left.
void CountedDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    gCounter.real.glDrawArrays(mode, first, count);
    CountDraw([&] { gCounter.real.glDrawArrays(mode, first, count); });
}

void CountedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    gCounter.real.glDrawElements(mode, count, type, indices);
    CountDraw([&] { gCounter.real.glDrawElements(mode, count, type, indices); });
}

void CountedDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                              const void* indices)
{
    gCounter.real.glDrawRangeElements(mode, start, end, count, type, indices);
    CountDraw([&] { gCounter.real.glDrawRangeElements(mode, start, end, count, type, indices); });
}

void CountedBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                            GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    gCounter.real.glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    if ((mask & GL_COLOR_BUFFER_BIT) == 0)
        return;
    // A mirrored blit has its corners swapped; sorting them turns, say, x from 640 to 0 into 0 to
    // 640.
    GLint x0 = std::min(dstX0, dstX1), y0 = std::min(dstY0, dstY1);
    GLint x1 = std::max(dstX0, dstX1), y1 = std::max(dstY0, dstY1);
    // A blit writes only inside the scissor box.
    if (IsOn(GL_SCISSOR_TEST))
    {
        GLint box[4] = {};
        gCounter.real.glGetIntegerv(GL_SCISSOR_BOX, box);
        x0 = std::max(x0, box[0]), y0 = std::max(y0, box[1]);
        x1 = std::min(x1, box[0] + box[2]), y1 = std::min(y1, box[1] + box[3]);
    }
    // An empty rectangle, for instance one wholly outside the scissor box, is dropped; the others
    // go in as four values in a row, the layout FinishOverdrawFrame steps through.
    if (x1 > x0 && y1 > y0)
        gCounter.blits.insert(gCounter.blits.end(), {x0, y0, x1, y1});
}

void DeleteBuffer()
{
    // Zeroing the names afterwards makes a second call do nothing, and a framebuffer of 0 is what
    // CountDraw and FinishOverdrawFrame test before they return early.
    if (gCounter.framebuffer != 0)
        gCounter.real.glDeleteFramebuffers(1, &gCounter.framebuffer);
    if (gCounter.stencil != 0)
        gCounter.real.glDeleteRenderbuffers(1, &gCounter.stencil);
    gCounter.framebuffer = gCounter.stencil = 0;
    gCounter.width = gCounter.height = 0;
}

// A stencil-only frame buffer of that size, cleared; the bindings it touches are put back.
bool MakeBuffer(int width, int height)
{
    const GLFunctionTable& gl = gCounter.real;
    // The old buffer goes first, because the glGen calls below overwrite its names and it could
    // then no longer be freed.
    DeleteBuffer();
    const GLint renderbuffer = GetInteger(GL_RENDERBUFFER_BINDING);
    FramebufferBindings bindings;
    bindings.Save();
    gl.glGenRenderbuffers(1, &gCounter.stencil);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, gCounter.stencil);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    gl.glGenFramebuffers(1, &gCounter.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, gCounter.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gCounter.stencil);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    bindings.Restore();
    if (!complete)
    {
        DeleteBuffer();
        return false;
    }
    gCounter.width = width;
    gCounter.height = height;
    return true;
}

// Reads the counts into gCounter.counts and clears the buffer; the state it touches is put back.
void ReadAndClear()
{
    const GLFunctionTable& gl = gCounter.real;
    const int width = gCounter.width, height = gCounter.height;
    gCounter.counts.assign(std::size_t(width) * std::size_t(height), 0);
    FramebufferBindings bindings;
    bindings.Save();
    const GLint alignment = GetInteger(GL_PACK_ALIGNMENT);
    const GLint packBuffer = gCounter.es3 ? GetInteger(GL_PIXEL_PACK_BUFFER_BINDING) : 0;
    const bool scissor = IsOn(GL_SCISSOR_TEST);
    const GLint clearValue = GetInteger(GL_STENCIL_CLEAR_VALUE);
    StencilState stencil;
    stencil.Save();

    gl.glBindFramebuffer(GL_FRAMEBUFFER, gCounter.framebuffer);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    if (packBuffer != 0)
        gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows are read without padding: at the default alignment of 4 a row of 1366 pixels would take
    // 1368 bytes and break the y * width + x indexing.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, kStencilIndex, GL_UNSIGNED_BYTE, gCounter.counts.data());
    // glClear obeys the scissor box and the stencil write mask, so both are opened up; otherwise
    // counts could be carried into the next frame.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glStencilMask(0xff);
    gl.glClearStencil(0);
    gl.glClear(GL_STENCIL_BUFFER_BIT);

    gl.glClearStencil(clearValue);
    stencil.Restore();
    if (scissor)
        gl.glEnable(GL_SCISSOR_TEST);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (packBuffer != 0)
        gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    bindings.Restore();
}

// The screen's size now: the main surface's, or at least 1 x 1 without one.
void ScreenSize(int& width, int& height)
{
    width = height = 0;
    if (IsMainEGLContextCreated())
        GetMainSurfaceCurrentSize(width, height);
    // Reached without a main context, or when the surface reports no size; the lower bound of 1
    // keeps MakeBuffer from being asked for an empty buffer.
    if (width <= 0 || height <= 0)
    {
        GLint viewport[4] = {};
        gCounter.real.glGetIntegerv(GL_VIEWPORT, viewport);
        width = std::max(1, int(viewport[2])), height = std::max(1, int(viewport[3]));
    }
}
} // namespace

double OverdrawFigures::FragmentsPerPixel() const
{
    // Fragments outside the screen are in the sum, yet the divisor is the screen's area: 3,000,000
    // fragments on 1000 x 1000 give 3.0. Without a size the answer is 0.
    return width > 0 && height > 0 ? double(fragments) / (double(width) * double(height)) : 0.0;
}

double OverdrawFigures::ShareDrawnMoreThan(int times) const
{
    uint64_t pixels = 0, above = 0;
    // The bound is strict: with 50 pixels drawn once, 30 twice and 20 three times, more than 1
    // gives 50 / 100 = 0.5. From 255 up the answer is 0, since the last slot also holds everything
    // above.
    for (int i = 0; i < 256; ++i)
    {
        pixels += pixelsDrawn[i];
        if (i > times)
            above += pixelsDrawn[i];
    }
    return pixels > 0 ? double(above) / double(pixels) : 0.0;
}

bool StartCountingOverdraw()
{
    if (gCounter.counting)
        return true;
    if (gGL.glGetString == nullptr || gGL.glDrawArrays == nullptr)
        return false;
    const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    if (!MatchExtensionWord(extensions, "GL_NV_read_stencil"))
    {
        ZANTH_LOG_ERROR("Overdraw cannot be counted: the OpenGL ES context cannot read stencil back "
                        "(GL_NV_read_stencil)");
        return false;
    }
    // Must precede the helpers below, which call through this copy, and the swapping of entries,
    // or the wrappers would end up calling themselves.
    gCounter.real = gGL;
    const char* version = reinterpret_cast<const char*>(gGL.glGetString(GL_VERSION));
    // The prefix is 10 characters long, so version[10] is the major digit: '3' in "OpenGL ES 3.2".
    gCounter.es3 = version != nullptr && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (!MakeBuffer(width, height))
    {
        ZANTH_LOG_ERROR("Overdraw cannot be counted: a %d x %d stencil buffer is not complete", width, height);
        return false;
    }
    gCounter.counting = true;
    gCounter.frames = 0;
    gCounter.last = OverdrawFigures();
    gCounter.blits.clear();
    gCounter.neededWidth = gCounter.neededHeight = 0;
    gGL.glDrawArrays = &CountedDrawArrays;
    gGL.glDrawElements = &CountedDrawElements;
    gGL.glDrawRangeElements = &CountedDrawRangeElements;
    if (gCounter.es3 && gGL.glBlitFramebuffer != nullptr)
        gGL.glBlitFramebuffer = &CountedBlitFramebuffer;
    return true;
}

void StopCountingOverdraw()
{
    if (!gCounter.counting)
        return;
    // Only the entries that counting can swap are written, not the whole table, so other entries
    // changed in the meantime keep their value.
    gGL.glDrawArrays = gCounter.real.glDrawArrays;
    gGL.glDrawElements = gCounter.real.glDrawElements;
    gGL.glDrawRangeElements = gCounter.real.glDrawRangeElements;
    gGL.glBlitFramebuffer = gCounter.real.glBlitFramebuffer;
    DeleteBuffer();
    gCounter.counting = false;
    gCounter.logFrames = false;
    gCounter.counts = std::vector<uint8_t>();
    gCounter.blits.clear();
}

bool IsCountingOverdraw()
{
    return gCounter.counting;
}

void FinishOverdrawFrame()
{
    if (!gCounter.counting || gCounter.framebuffer == 0)
        return;
    ReadAndClear();
    const int width = gCounter.width, height = gCounter.height;
    for (std::size_t i = 0; i + 3 < gCounter.blits.size(); i += 4)
    {
        // Blit rectangles are in the coordinates of their target and may reach past the buffer or
        // below 0, so they are cut to it before indexing.
        const int x0 = std::max(0, gCounter.blits[i]), y0 = std::max(0, gCounter.blits[i + 1]);
        const int x1 = std::min(width, gCounter.blits[i + 2]), y1 = std::min(height, gCounter.blits[i + 3]);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                uint8_t& count = gCounter.counts[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                // Added as int and capped before narrowing; 255 + 1 would otherwise wrap to 0 and
                // show the busiest pixels as untouched.
                count = uint8_t(std::min(255, count + 1));
            }
    }
    gCounter.blits.clear();

    OverdrawFigures figures;
    ScreenSize(figures.width, figures.height);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = &gCounter.counts[std::size_t(y) * std::size_t(width)];
        for (int x = 0; x < width; ++x)
        {
            // The sum takes the whole buffer, while the histogram takes only the pixels within the
            // screen, so its entries add up to the screen's area once the remainder is added
            // below.
            figures.fragments += row[x];
            if (x < figures.width && y < figures.height)
                ++figures.pixelsDrawn[row[x]];
        }
    }
    // Pixels of the screen beyond the buffer (it grows at the end of a frame) were drawn by nothing counted.
    const uint64_t inside = uint64_t(std::min(width, figures.width)) * uint64_t(std::min(height, figures.height));
    // With an 800 x 600 buffer and a 1000 x 600 screen, inside is 480,000 and the other 120,000
    // pixels go into slot 0.
    figures.pixelsDrawn[0] += uint32_t(uint64_t(figures.width) * uint64_t(figures.height) - inside);
    gCounter.last = figures;
    ++gCounter.frames;
    if (gCounter.logFrames)
        ZANTH_LOG_INFO("Overdraw of frame %d: %.2f fragments a pixel; %.1f%% of the pixels drawn more than once, "
                       "%.1f%% more than twice, %.1f%% more than 4 times, %.1f%% more than 8 times",
                       gCounter.frames, figures.FragmentsPerPixel(), 100 * figures.ShareDrawnMoreThan(1),
                       100 * figures.ShareDrawnMoreThan(2), 100 * figures.ShareDrawnMoreThan(4),
                       100 * figures.ShareDrawnMoreThan(8));

    // The next frame counts in a buffer as large as the screen and every viewport of this one.
    const int wanted = std::max(figures.width, gCounter.neededWidth);
    const int wantedHeight = std::max(figures.height, gCounter.neededHeight);
    gCounter.neededWidth = gCounter.neededHeight = 0;
    if ((wanted != width || wantedHeight != height) && !MakeBuffer(wanted, wantedHeight))
    {
        ZANTH_LOG_ERROR("Overdraw counting stops: a %d x %d stencil buffer is not complete", wanted, wantedHeight);
        StopCountingOverdraw();
    }
}

const OverdrawFigures& GetLastOverdrawFrame()
{
    return gCounter.last;
}

int GetCountedOverdrawFrames()
{
    return gCounter.frames;
}

bool OverdrawCountingAskedByEnvironment()
{
    const char* value = std::getenv("ZANTH_COUNT_OVERDRAW");
    if (value == nullptr || std::strcmp(value, "") == 0 || std::strcmp(value, "0") == 0)
        return false;
    if (std::strcmp(value, "1") == 0)
        return true;
    ZANTH_LOG_ERROR("Ignoring ZANTH_COUNT_OVERDRAW=%s: it must be 1 (count) or 0", value);
    return false;
}

void StartCountingOverdrawForEnvironment()
{
    // The setting is asked first, so without it no GL call is made. If counting already runs, this
    // only turns the logging on.
    if (OverdrawCountingAskedByEnvironment() && StartCountingOverdraw())
        gCounter.logFrames = true;
}
