#include <benchmark/benchmark.h>

#include "Runtime/Renderers/Benchmarks/RenderersBenchmarkEngine.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

// 10,000 sprites of one 64x64 atlas (sixteen 16x16 cells) drawn every frame by an orthographic camera
// through the render loop with the built-in sprite material, against a raw OpenGL ES program drawing the
// same quads with one call, on the same headless context. The raw program runs three times: once from a
// buffer filled up front, once writing the buffer from the sprites' positions every frame as the engine
// must (sprites may move), and once from the filled buffer in the runs the sprite batches are cut into
// (at most SpriteRenderer::kMaxBatchIndices indices, one draw each), which is the least the driver
// must do for the render loop's draws. Each round is a device frame, finished on the device.

namespace
{
constexpr int kSpriteCount = 10000;
constexpr int kSize = 256;

struct RawVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct Scene
{
    GfxDevice* device = nullptr;
    Transform* camera = nullptr;
    // The raw program's objects.
    GLuint program = 0, vertexArray = 0, vertexBuffer = 0, indexBuffer = 0, texture = 0;
    GLint mvpLocation = -1;
    // What the per-frame raw program writes from: each sprite's source mesh, position and packed tint.
    std::vector<const SpriteRenderData*> spriteData;
    std::vector<uint32_t> colors;
    std::vector<RawVertex> scratch;
};

const char* const kRawVertex = "#version 300 es\nin highp vec4 position;\nin lowp vec4 color;\nin highp vec2 uv;\n"
                               "uniform highp mat4 mvp;\nout lowp vec4 c;\nout highp vec2 t;\n"
                               "void main() { gl_Position = mvp * position; c = color; t = uv; }\n";
const char* const kRawFragment = "#version 300 es\nuniform lowp sampler2D tex;\nin lowp vec4 c;\nin highp vec2 t;\n"
                                 "out lowp vec4 o;\nvoid main() { lowp vec4 x = texture(tex, t) * c; x.rgb *= x.a; o = x; }\n";

GLuint Compile(GLenum kind, const char* text)
{
    GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    return shader;
}

Vector3f SpritePosition(int i) { return Vector3f(-4.8f + 0.096f * float(i % 100), -4.8f + 0.096f * float(i / 100), 0); }

void BuildRaw(Scene& s, const std::vector<Sprite*>& sprites, const std::vector<ColorRGBAf>& tints)
{
    // The raw program's own GL calls need the context on this thread.
    GfxDeviceOwnershipScope ownership;
    s.program = gGL.glCreateProgram();
    gGL.glAttachShader(s.program, Compile(GL_VERTEX_SHADER, kRawVertex));
    gGL.glAttachShader(s.program, Compile(GL_FRAGMENT_SHADER, kRawFragment));
    gGL.glBindAttribLocation(s.program, 0, "position");
    gGL.glBindAttribLocation(s.program, 1, "color");
    gGL.glBindAttribLocation(s.program, 2, "uv");
    gGL.glLinkProgram(s.program);
    s.mvpLocation = gGL.glGetUniformLocation(s.program, "mvp");

    using Vertex = RawVertex;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < kSpriteCount; ++i)
    {
        const SpriteRenderData& data = sprites[size_t(i % sprites.size())]->GetRenderData();
        const Vector3f p = SpritePosition(i);
        const uint32_t color = PackSpriteVertexColor(tints[size_t(i % tints.size())], false);
        s.spriteData.push_back(&data);
        s.colors.push_back(color);
        const uint16_t base = uint16_t(vertices.size() & 0xFFFF);
        for (const SpriteVertex& v : data.vertices)
            vertices.push_back({v.pos.x + p.x, v.pos.y + p.y, v.pos.z + p.z, color, v.uv.x, v.uv.y});
        for (uint16_t index : data.indices)
            indices.push_back(uint16_t(base + index));
    }
    gGL.glGenVertexArrays(1, &s.vertexArray);
    gGL.glBindVertexArray(s.vertexArray);
    gGL.glGenBuffers(1, &s.vertexBuffer);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    gGL.glGenBuffers(1, &s.indexBuffer);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gGL.glEnableVertexAttribArray(0);
    gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    gGL.glEnableVertexAttribArray(1);
    gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    gGL.glEnableVertexAttribArray(2);
    gGL.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    gGL.glBindVertexArray(0);
    s.texture = GLuint(TextureIdMap::QueryNativeTexture(sprites[0]->GetRenderData().texture->GetTextureID()));
}

std::vector<unsigned char> ReadPicture()
{
    GfxDeviceOwnershipScope ownership;
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
    gGL.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The sum of every byte of the picture, reported beside the timings.
double PictureSum(const std::vector<unsigned char>& pixels)
{
    double sum = 0;
    for (unsigned char c : pixels)
        sum += c;
    return sum;
}

// The render loop's picture: the raw sides must draw exactly it, or their timings compare nothing.
std::vector<unsigned char>& EnginePicture()
{
    static std::vector<unsigned char> picture;
    return picture;
}

// Channels that differ by more than one step (blending may round differently).
size_t DifferingChannels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]) > 1 ? 1 : 0;
    return count;
}

Scene& GetBenchScene()
{
    static Scene scene = [] {
        Scene s;
        s.device = GetRenderersBenchmarkDevice();
        if (s.device == nullptr)
            return s;
        s.device->SetViewport(0, 0, kSize, kSize);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));

        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(shader);
        shader->SetScriptText(EngineString(text.str().c_str()));
        Material* material = Material::CreateMaterial(*shader, 0);

        // One atlas, sixteen cells of it as sprites.
        Texture2D* atlas = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(atlas);
        atlas->InitTexture(64, 64, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(64 * 64);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = ColorRGBAf(float(i % 64) / 63.0f, float(i / 64) / 63.0f, 0.5f, 1.0f);
        atlas->SetPixels(0, 0, 64, 64, int(texels.size()), texels.data());
        atlas->Apply(false, false);
        std::vector<Sprite*> sprites;
        for (int cell = 0; cell < 16; ++cell)
        {
            Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
            Object::AllocateAndAssignInstanceID(sprite);
            sprite->Initialize(atlas, Rectf(float(cell % 4) * 16, float(cell / 4) * 16, 16, 16), Vector2f(0.5f, 0.5f),
                               200, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
            // As sprite creation does: the cell's texture coordinates are made on awake.
            sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            sprites.push_back(sprite);
        }
        const std::vector<ColorRGBAf> tints = {{1, 1, 1, 1}, {1, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}};
        for (int i = 0; i < kSpriteCount; ++i)
        {
            GameObject& gameObject = CreateGameObjectWithHideFlags("sprite", 1, 0, "Transform", nullptr);
            gameObject.GetTransform().SetPosition(SpritePosition(i));
            auto* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, ClassID(SpriteRenderer), nullptr, nullptr));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            renderer->SetSprite(sprites[size_t(i % sprites.size())]);
            renderer->SetColor(tints[size_t(i % tints.size())]);
        }
        GameObject& cameraObject = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
        cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
        s.camera = &cameraObject.GetTransform();
        auto* camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5);
        camera->SetClearFlags(Camera::kSolidColor);
        // The raw side clears to opaque black: both must draw the same picture.
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        Renderer::UpdatePendingRenderers();
        BuildRaw(s, sprites, tints);
        return s;
    }();
    return scene;
}

// Writes every sprite's quad at its position into the raw program's buffer, as a frame of moving sprites must.
void WriteRawVertices(Scene& s)
{
    s.scratch.clear();
    for (int i = 0; i < kSpriteCount; ++i)
    {
        const Vector3f p = SpritePosition(i);
        const uint32_t color = s.colors[size_t(i)];
        for (const SpriteVertex& v : s.spriteData[size_t(i)]->vertices)
            s.scratch.push_back({v.pos.x + p.x, v.pos.y + p.y, v.pos.z + p.z, color, v.uv.x, v.uv.y});
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.scratch.size() * sizeof(RawVertex)), s.scratch.data(),
                     GL_STREAM_DRAW);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// One frame of the raw program, finished.
void DrawRawFrame(Scene& scene, bool writeEachFrame, bool inBatchRuns = false)
{
    // The camera's view and orthographic projection (size 5, square target).
    const float mvp[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.002f, 0, 0, 0, -1, 1};
    if (writeEachFrame)
        WriteRawVertices(scene);
    // The framebuffer the engine draws the screen into stays bound.
    gGL.glViewport(0, 0, kSize, kSize);
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glEnable(GL_BLEND);
    gGL.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gGL.glUseProgram(scene.program);
    gGL.glUniformMatrix4fv(scene.mvpLocation, 1, GL_FALSE, mvp);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, scene.texture);
    gGL.glBindVertexArray(scene.vertexArray);
    if (inBatchRuns)
    {
        // Every sprite has 6 indices: a run holds as many whole sprites as fit.
        const int runIndices = int(SpriteRenderer::kMaxBatchIndices) / 6 * 6;
        for (int first = 0; first < kSpriteCount * 6; first += runIndices)
            gGL.glDrawElements(GL_TRIANGLES, std::min(runIndices, kSpriteCount * 6 - first), GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(uintptr_t(first) * 2));
    }
    else
        gGL.glDrawElements(GL_TRIANGLES, kSpriteCount * 6, GL_UNSIGNED_SHORT, nullptr);
    gGL.glBindVertexArray(0);
    gGL.glFinish();
}

// The raw program's picture, drawn once from its filled buffer: the render loop must draw exactly it.
const std::vector<unsigned char>& RawPicture(Scene& scene)
{
    static std::vector<unsigned char> picture;
    if (picture.empty())
    {
        GfxDeviceOwnershipScope ownership;
        DrawRawFrame(scene, false);
        picture = ReadPicture();
        // The engine's device caches GL state: it must look at the context afresh afterwards.
        scene.device->InvalidateState();
    }
    return picture;
}

void BM_TenThousandSpritesThroughTheRenderLoop(benchmark::State& state)
{
    Scene& scene = GetBenchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    int batches = 0;
    // Through a render thread the frames overlap as the player's do: a frame waits only for the present
    // before last, so the main thread's time (the CPU column) is what the frame costs it.
    const bool threaded = GetGfxThreadingMode() == kGfxThreadingThreaded;
    // A still camera draws through its kept frame, which copies the last picture when nothing moved. A
    // camera moving along its axis (orthographic: the picture stays the same) draws every sprite each frame.
    const bool moving = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state)
    {
        if (moving)
            scene.camera->SetPosition(Vector3f(0, 0, (++frame & 1) ? -10.5f : -10.0f));
        // A frame as the player brackets it: the device recycles its dynamic buffers at the frame's end.
        scene.device->ResetFrameStats();
        scene.device->BeginFrame();
        GetRenderManager().RenderCameras();
        scene.device->EndFrame();
        if (threaded)
            scene.device->PresentFrame();
        else
        {
            scene.device->FinishRendering();
            batches = scene.device->GetFrameStats().GetBatch().batches;
        }
    }
    if (moving)
    {
        scene.camera->SetPosition(Vector3f(0, 0, -10));
        scene.device->BeginFrame();
        GetRenderManager().RenderCameras();
        scene.device->EndFrame();
    }
    scene.device->FinishRendering();
    state.counters["batches"] = batches;
    EnginePicture() = ReadPicture();
    state.counters["pictureSum"] = PictureSum(EnginePicture());
    if (DifferingChannels(EnginePicture(), RawPicture(scene)) != 0)
        state.SkipWithError("the render loop drew another picture than the raw program");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSpriteCount);
}

void RunRawProgram(benchmark::State& state, bool writeEachFrame, bool inBatchRuns = false)
{
    Scene& scene = GetBenchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    GfxDeviceOwnershipScope ownership;
    for (auto _ : state)
        DrawRawFrame(scene, writeEachFrame, inBatchRuns);
    const std::vector<unsigned char> picture = ReadPicture();
    state.counters["pictureSum"] = PictureSum(picture);
    state.counters["glError"] = double(gGL.glGetError());
    if (EnginePicture().empty())
    {
        // Run alone: draw the engine's picture once to compare with.
        scene.device->InvalidateState();
        scene.device->BeginFrame();
        GetRenderManager().RenderCameras();
        scene.device->EndFrame();
        scene.device->FinishRendering();
        EnginePicture() = ReadPicture();
    }
    if (DifferingChannels(picture, EnginePicture()) != 0)
        state.SkipWithError("the raw program drew another picture than the render loop");
    // The engine's device caches GL state: it must look at the context afresh afterwards.
    scene.device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kSpriteCount);
}

void BM_TenThousandSpritesRawProgramOneBuffer(benchmark::State& state) { RunRawProgram(state, false); }
void BM_TenThousandSpritesRawProgramWritingItsBufferEachFrame(benchmark::State& state) { RunRawProgram(state, true); }
void BM_TenThousandSpritesRawProgramInBatchRuns(benchmark::State& state) { RunRawProgram(state, false, true); }

BENCHMARK(BM_TenThousandSpritesThroughTheRenderLoop)->ArgName("movingCamera")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandSpritesRawProgramOneBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandSpritesRawProgramWritingItsBufferEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandSpritesRawProgramInBatchRuns)->Unit(benchmark::kMillisecond);
} // namespace
