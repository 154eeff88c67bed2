// An overlay canvas of 2,000 quads of one material drawn each frame, against a bare OpenGL ES 3 program
// drawing the same quads from one buffer on the same context (both wait for the GL each round); and a
// rebatch of 500, 2,000 and 8,000 disjoint elements, against a plain loop that transforms and tints the
// same vertices into one buffer (the rebatch must grow with the elements as the plain loop does, give or
// take a logarithm).

#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
const int kCanvasBenchQuads = 2000;

// Quads of 1 x 1 pixel 50 to a row (2,000 fill 40 rows of the 64 x 64 surface).
void FillQuadCanvas(UIWorld& world, Canvas& canvas, int count = kCanvasBenchQuads)
{
    // The quads share one material, so no material change between neighbours stands in the way of
    // batching them.
    Material* material = world.UIMaterial();
    for (int i = 0; i < count; ++i)
        world.MakeQuad("quad", canvas.GetGameObject(), float(i % 50), float(i / 50), 1, 1, ColorRGBA32(255, 255, 255, 255),
                       material);
}

void BM_OverlayCanvasOf2000Quads(benchmark::State& state)
{
    UIPixels pixels(64, 64);
    // Without a GL context there is nothing to measure, so the benchmark is reported as skipped
    // and returns before any GL call.
    if (!pixels.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    UIWorld world;
    Canvas& canvas = world.MakeCanvas("canvas");
    FillQuadCanvas(world, canvas);
    GetCanvasManager().RenderOverlays(); // batched once; later frames only draw
    for (auto _ : state)
    {
        GetCanvasManager().RenderOverlays();
        // Waits for the GL to complete the frame; otherwise a round would mostly measure how fast
        // commands are queued.
        gGL.glFinish();
    }
}
BENCHMARK(BM_OverlayCanvasOf2000Quads)->Unit(benchmark::kMillisecond);

// Builds the smallest program that does the canvas's work: transform the position, sample one
// texture and multiply by the vertex colour.
GLuint CompileBareCanvasProgram()
{
    const char* vertex = "#version 300 es\nin vec4 p; in vec2 t; in vec4 c; uniform mat4 m; out vec2 vt; out vec4 vc;\n"
                         "void main() { gl_Position = m * p; vt = t; vc = c; }\n";
    const char* fragment = "#version 300 es\nprecision mediump float; uniform sampler2D s; in vec2 vt; in vec4 vc;\n"
                           "out vec4 o; void main() { o = texture(s, vt) * vc; }\n";
    GLuint program = gGL.glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
    {
        GLuint shader = gGL.glCreateShader(type);
        gGL.glShaderSource(shader, 1, &text, nullptr);
        gGL.glCompileShader(shader);
        gGL.glAttachShader(program, shader);
    }
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. The
    // numbers 0, 1 and 2 must match the glVertexAttribPointer calls of the benchmark.
    gGL.glBindAttribLocation(program, 0, "p");
    gGL.glBindAttribLocation(program, 1, "t");
    gGL.glBindAttribLocation(program, 2, "c");
    gGL.glLinkProgram(program);
    return program;
}

// Everything up to the loop is setup outside the timing; a round is one draw call and the wait for
// it.
void BM_Bare2000QuadsFromOneBuffer(benchmark::State& state)
{
    UIPixels pixels(64, 64);
    if (!pixels.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLuint program = CompileBareCanvasProgram();
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    // One white texel leaves the vertex colour unchanged while the shader still pays for a texture
    // read. At 1 x 1 the image has no smaller mip levels, so it is complete under the default
    // filter.
    const uint8_t white[4] = {255, 255, 255, 255};
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < kCanvasBenchQuads; ++i)
    {
        const std::vector<UIVertex> quad =
            MakeQuadVertices(float(i % 50), float(i / 50), 1, 1, ColorRGBA32(255, 255, 255, 255));
        // Indices are 16 bits wide: 2,000 quads of 4 vertices end at index 7,999, well below
        // 65,535. A much larger quad count would need wider indices.
        const uint16_t base = uint16_t(vertices.size());
        vertices.insert(vertices.end(), quad.begin(), quad.end());
        for (uint16_t k : {0, 1, 2, 2, 3, 0})
            indices.push_back(uint16_t(base + k));
    }
    GLuint buffers[2];
    gGL.glGenBuffers(2, buffers);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(UIVertex)), vertices.data(), GL_STATIC_DRAW);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // Each index takes 2 bytes, so 12,000 indices fill 24,000 bytes.
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gGL.glUseProgram(program);
    Matrix4x4f ortho;
    // One unit is one pixel of the 64 x 64 surface, so the quads cover x from 0 to 50 and y from 0
    // to 40.
    ortho.SetOrtho(0, 64, 0, 64, -1000, 1000);
    gGL.glUniformMatrix4fv(gGL.glGetUniformLocation(program, "m"), 1, GL_FALSE, ortho.GetPtr());
    gGL.glEnable(GL_BLEND);
    gGL.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The byte offsets follow the layout of UIVertex: position at 0, colour at 24, texture
    // coordinates at 28. They must change together with that type. The colour is normalized, so
    // byte 255 reaches the shader as 1.0.
    gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UIVertex), nullptr);
    gGL.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(28));
    gGL.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex), reinterpret_cast<void*>(24));
    for (GLuint a = 0; a < 3; ++a)
        gGL.glEnableVertexAttribArray(a);
    for (auto _ : state)
    {
        gGL.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        gGL.glFinish();
    }
    // The context is shared with the engine, so the arrays and buffer bindings set above are
    // undone before the objects are deleted.
    for (GLuint a = 0; a < 3; ++a)
        gGL.glDisableVertexAttribArray(a);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gGL.glDeleteBuffers(2, buffers);
    gGL.glDeleteTextures(1, &texture);
    gGL.glDeleteProgram(program);
    // The engine's device keeps its own view of the GL state.
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_Bare2000QuadsFromOneBuffer)->Unit(benchmark::kMillisecond);

void BM_RebatchOfDisjointElements(benchmark::State& state)
{
    UIWorld world;
    Canvas& canvas = world.MakeCanvas("canvas");
    FillQuadCanvas(world, canvas, int(state.range(0)));
    // The first update builds the renderer list and syncs the new renderers outside the timing, so
    // the rounds measure the rebatch itself.
    canvas.UpdateBatches();
    for (auto _ : state)
    {
        // UpdateBatches skips the batcher while the batches are clean, so each round has to mark
        // them dirty again.
        canvas.SetBatchesDirty();
        canvas.UpdateBatches();
    }
}
BENCHMARK(BM_RebatchOfDisjointElements)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PlainTransformAndTintOfQuads(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<std::vector<UIVertex>> elements;
    for (int i = 0; i < count; ++i)
        elements.push_back(MakeQuadVertices(float(i % 50), float(i / 50), 1, 1, ColorRGBA32(200, 200, 200, 255)));
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(-32, -32, 0));
    // Sized once for 4 vertices per element, so the timed loop allocates nothing.
    std::vector<UIVertex> out(size_t(count) * 4);
    for (auto _ : state)
    {
        size_t v = 0;
        for (const std::vector<UIVertex>& element : elements)
            for (const UIVertex& in : element)
            {
                UIVertex& o = out[v++];
                o = in;
                o.position = matrix.MultiplyPoint3(in.position);
                // Stands in for the alpha tint of a canvas: 255 becomes 127.
                o.color.a = uint8_t(in.color.a / 2);
            }
        // Keeps the compiler from dropping the writes, whose results are read nowhere else.
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainTransformAndTintOfQuads)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
} // namespace
