// A repaint of 500 labelled buttons through the GUI manager, against the same 1,000 draws (a nine-sliced
// background of 9 quads and a 6-glyph text mesh a button) issued one by one from a bare OpenGL ES 3
// program on the same context. Both wait for the GL at the end of each round.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Shared by both benchmarks, so a change here scales the two sides alike; the 500 and 1000 in the
// benchmark names hold only for this value.
const int kButtons = 500;

// An 8 by 8 texture with a two-texel red frame around a 4 by 4 green centre. The frame is as wide
// as the style's border of 2, so the slices meet where the colours change. The caller destroys the
// object.
Texture2D* ButtonTexture()
{
    Texture2D* texture = NewTexture2DObject();
    texture->InitTexture(8, 8, RGBA32, 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetPixel(0, x, y, (x < 2 || y < 2 || x > 5 || y > 5) ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1));
    texture->Apply(false, false);
    return texture;
}

Font* BenchmarkFont()
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable definition; without
    // them it would parse as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(12);
    font->SetLineSpacing(14);
    font->GetFontData() = bytes;
    font->GetFontNames() = {"Arial"};
    font->SetTexture(NewTexture2DObject());
    // Runs last, once the font data, names, sizes and texture are in place. The caller destroys
    // the returned font.
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return font;
}

void BM_RepaintOf500LabelledButtons(benchmark::State& state)
{
    GfxDevice* device = StartGUIPixels();
    if (device == nullptr)
    {
        // SkipWithError does not leave the function, so the return has to follow it.
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GUIWorld world;
    Texture2D* texture = ButtonTexture();
    Font* font = BenchmarkFont();
    GUIStyle style;
    // The style refers to texture and font by instance ID, not by pointer, so both objects must
    // exist for as long as the style is drawn.
    style.states[0].background = texture->GetInstanceID();
    style.states[0].textColor = ColorRGBAf(1, 1, 1, 1);
    style.border = RectOffset{2, 2, 2, 2};
    style.alignment = 4;
    style.font = font->GetInstanceID();
    GUIContent label;
    label.text = UTF16String("Button");
    // The callback holds label and style by reference, so both must outlive every Repaint. Buttons
    // stand in 10 columns 6 units apart and 50 rows 1 unit apart, and so overlap heavily: button
    // 499 starts at (54, 49).
    world.AddGUIBehaviour("Buttons", [&] {
        for (int i = 0; i < kButtons; ++i)
            DoNativeButton(Rectf(float(i % 10) * 6, float(i / 10), 40, 16), label, &style);
    });
    // The finish is inside the timed loop, so a round includes the GL's execution of the draws and
    // not just their submission.
    for (auto _ : state)
    {
        world.Repaint();
        gGL.glFinish();
    }
    Object::DestroyObject(texture);
    Object::DestroyObject(font);
}
BENCHMARK(BM_RepaintOf500LabelledButtons)->Unit(benchmark::kMillisecond);

GLuint CompileBareProgram()
{
    // The version directive has to be the first line of an ES 3 shader, which is why each string
    // starts with it.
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
    // Locations must be bound before the link to take effect. They match the attribute indices 0,
    // 1 and 2 that the draw loop points and enables.
    gGL.glBindAttribLocation(program, 0, "p");
    gGL.glBindAttribLocation(program, 1, "t");
    gGL.glBindAttribLocation(program, 2, "c");
    gGL.glLinkProgram(program);
    return program;
}

// Five floats and four colour bytes make 24 bytes without padding. The attribute offsets in the
// draw loop, 0, 12 and 20, depend on this order.
struct BareVertex
{
    float x, y, z, u, v;
    uint8_t color[4];
};

// Adds four corners in the order (x0, y0), (x0, y1), (x1, y1), (x1, y0), which the index pattern
// 0, 1, 2, 0, 2, 3 turns into two triangles sharing the first and third corner.
void AppendQuad(std::vector<BareVertex>& out, float x0, float y0, float x1, float y1)
{
    out.push_back({x0, y0, 0, 0, 1, {255, 255, 255, 255}});
    out.push_back({x0, y1, 0, 0, 0, {255, 255, 255, 255}});
    out.push_back({x1, y1, 0, 1, 0, {255, 255, 255, 255}});
    out.push_back({x1, y0, 0, 1, 1, {255, 255, 255, 255}});
}

void BM_Bare1000DrawsOfTheSameGeometry(benchmark::State& state)
{
    if (StartGUIPixels() == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLuint program = CompileBareProgram();
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    // A 1 by 1 image is already a complete mipmap chain, so the default minifying filter can
    // sample it with no further texture parameters.
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    GLuint buffers[2];
    gGL.glGenBuffers(2, buffers);
    // One index list for 9 quads, 54 indices, serves both draws. Quad q starts at vertex 4q, so
    // quad 2 uses 8, 9, 10, 8, 10, 11; the label draws just the first 36 indices.
    std::vector<uint16_t> indices;
    for (uint16_t q = 0; q < 9; ++q)
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(q * 4 + i));
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gGL.glUseProgram(program);
    // Column by column, this maps a 64 by 64 area with y pointing down to clip space: x 0 to 64
    // becomes -1 to 1, and y 0 to 64 becomes 1 to -1.
    const float ortho[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    gGL.glUniformMatrix4fv(gGL.glGetUniformLocation(program, "m"), 1, GL_FALSE, ortho);
    gGL.glEnable(GL_BLEND);
    gGL.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<BareVertex> vertices;
    for (auto _ : state)
    {
        for (int b = 0; b < kButtons; ++b)
        {
            // The same grid as the buttons of the other benchmark, so the overlap is alike.
            const float x = float(b % 10) * 6, y = float(b / 10);
            // The nine-sliced background: 9 quads.
            vertices.clear();
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    AppendQuad(vertices, x + float(column) * 13, y + float(row) * 5, x + float(column + 1) * 13,
                               y + float(row + 1) * 5);
            // The array buffer must be bound before the attribute pointers are set, because each
            // pointer records the buffer bound at that moment.
            gGL.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(BareVertex)), vertices.data(),
                             GL_STREAM_DRAW);
            gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BareVertex), nullptr);
            gGL.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BareVertex), reinterpret_cast<void*>(12));
            gGL.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BareVertex), reinterpret_cast<void*>(20));
            for (GLuint a = 0; a < 3; ++a)
                gGL.glEnableVertexAttribArray(a);
            gGL.glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, nullptr);
            // The label: six glyph quads.
            vertices.clear();
            for (int g = 0; g < 6; ++g)
                AppendQuad(vertices, x + 4 + float(g) * 5, y + 4, x + 8 + float(g) * 5, y + 12);
            // This refills the same buffer object, so the attribute pointers set for the
            // background still apply. GL keeps the background draw on the vertices it was issued
            // with, even though the store is replaced here.
            gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(BareVertex)), vertices.data(),
                             GL_STREAM_DRAW);
            gGL.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        gGL.glFinish();
    }
    gGL.glDeleteBuffers(2, buffers);
    gGL.glDeleteTextures(1, &texture);
    gGL.glDeleteProgram(program);
    // The engine's device keeps its own view of the GL state.
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_Bare1000DrawsOfTheSameGeometry)->Unit(benchmark::kMillisecond);
} // namespace
