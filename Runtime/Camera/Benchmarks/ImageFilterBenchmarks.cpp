/*
 * Measures what the engine's camera and filter path costs over bare OpenGL ES calls. GetEngine
 * starts the engine once, and both benchmarks share its device, camera and screen. The first times
 * EngineFrame; the second draws one frame each way, compares the pixels that ReadScreen returns
 * and times RawFrame only when they are equal. The clear colour, the size and the number of passes
 * must therefore stay the same on both sides.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"

// A camera's chain of three full-screen filters at 1280 x 720 (each inverting its source into the next
// texture, the last into the screen) against three raw OpenGL ES passes doing the same between two
// textures of the same size; both clear the first texture first and leave the same picture on the screen.
// The filter's shader declares its texture: without it the blit leaves its source unbound and the chain
// draws white.

namespace
{
// One size serves the context, the window, the raw textures and the read-back. The fragment
// program fetches by pixel coordinate, so a source of another size would be copied wrongly, not
// scaled.
constexpr int kWidth = 1280, kHeight = 720;

// Neither program text has a #version line: the shader text in GetEngine and MakeRaw each put it
// in front, since GLSL ES wants it before everything else. This vertex program serves only the
// engine's side.
const char* const kVertex = "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
                            "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
                            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n";
// Both sides run this fragment program, each pixel inverting its own texel, so the pair compares what
// each path adds around the same fill.
const char* const kFragment = "uniform lowp sampler2D _MainTex;\nout lowp vec4 _glesFragColor;\n"
                              "void main() { lowp vec4 c = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0); "
                              "_glesFragColor = vec4(1.0 - c.rgb, 1.0); }\n";

// Set by GetEngine and read by InvertFilter, so no frame with filters may run before it.
Material* gInvert = nullptr;

// The casts are unchecked: the source has to be a Texture and the destination a RenderTexture. A
// null destination stays null.
void InvertFilter(Component*, Object* source, Object* destination)
{
    Blit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), gInvert, -1, true);
}

// Takes the place of the camera's render loop, so that a frame holds the clear and the filters but
// no scene drawing.
void ClearOnly(Camera& camera, CameraCullRecord&) { camera.Clear(); }

struct Engine
{
    bool ready = false;
    Camera* camera = nullptr;
};

// The static runs its initialiser once and keeps the result, a failure included: without a device
// ready stays false, and both benchmarks skip instead of trying again.
Engine& GetEngine()
{
    static Engine engine = [] {
        Engine e;
        EGLContextSettings context;
        context.width = kWidth;
        context.height = kHeight;
        SetMainGLContextSettings(context);
        SetGfxSurfaceSize(kWidth, kHeight);
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kGfxOpenGLESModule,    &kTexturesModule,    &kMeshesModule,
                                                       &kPlayerModule,     &kMaterialsModule,   &kLightingModule,
                                                       &kCameraModule};
        StartEngineForTests(kModules);
        // The API is chosen, and the context and surface sizes are set, before
        // InitializeGfxDevice, which creates the device.
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return e;
        // Both stages share one GLES3 text and are told apart by the VERTEX and FRAGMENT macros.
        // Culling, depth test and depth writes are off, so neither facing nor old depth can reject
        // a pixel of the blit.
        const std::string text = std::string("Shader \"Bench/Invert\" {\nProperties { _MainTex (\"Texture\", 2D) = \"white\" {} }\nSubShader {\nCull Off ZWrite Off ZTest Always\n"
                                             "Pass {\nProgram \"vp\" { SubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n"
                                             "#ifdef VERTEX\n") +
                                 kVertex + "#endif\n#ifdef FRAGMENT\n" + kFragment + "#endif\n\"\n} }\n}\n}\nFallback Off\n}\n";
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(shader);
        // The text must be in the shader before a material is made from it.
        shader->SetScriptText(EngineString(text.c_str()));
        gInvert = Material::CreateMaterial(*shader, 13);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        SetICameraRenderLoop(CameraRenderLoopOf<&ClearOnly>());
        GameObject& gameObject = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
        e.camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        e.camera->SetClearFlags(Camera::kSolidColor);
        // RawFrame clears to the same colour, and the comparison of the pictures depends on it.
        e.camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1));
        // Three inversions leave the picture inverted: red 0.2 becomes 0.8, 0.2 and 0.8 again, so
        // the screen ends near (0.8, 0.6, 0.2). An even number would give back the clear colour.
        for (int i = 0; i < 3; ++i)
            e.camera->GetRenderLoop().imageFilters.AddImageFilter({e.camera, &InvertFilter, false, false});
        e.ready = true;
        return e;
    }();
    return engine;
}

void EngineFrame()
{
    GetGfxDevice().BeginFrame();
    GetRenderManager().RenderCameras();
    GetGfxDevice().EndFrame();
    // Waits until the GPU is done, so that the time covers the drawing and not just the queuing of
    // commands. RawFrame ends the same way.
    gGL.glFinish();
}

// Reads the main framebuffer as 1280 * 720 * 4 = 3,686,400 bytes. At four bytes a pixel the rows
// need no alignment padding.
std::vector<unsigned char> ReadScreen()
{
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The framebuffer was bound without the device knowing, so the state it remembers must be
    // dropped before it draws again.
    GetGfxDevice().InvalidateState();
    return pixels;
}

void BM_ThreeImageFiltersThroughTheCamera(benchmark::State& state)
{
    // Called ahead of the loop, so starting the engine is not part of the measured time.
    Engine& engine = GetEngine();
    if (!engine.ready)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    for (auto _ : state)
        EngineFrame();
}

// The same three passes with the shader written out by hand: two textures with frame buffers.
struct Raw
{
    // framebuffers[i] draws into textures[i]; RawFrame relies on this pairing to go back and forth
    // between the two.
    GLuint program = 0, textures[2] = {}, framebuffers[2] = {}, buffer = 0, vao = 0;
};

GLuint Compile(GLenum kind, const std::string& text)
{
    GLuint shader = gGL.glCreateShader(kind);
    const char* source = text.c_str();
    // The null length means the text ends at its zero byte. OpenGL copies the source, so the
    // string may be gone afterwards.
    gGL.glShaderSource(shader, 1, &source, nullptr);
    gGL.glCompileShader(shader);
    return shader;
}

// Needs a current OpenGL context, hence its call only after GetEngine has succeeded.
Raw MakeRaw()
{
    Raw raw;
    // One triangle over the whole target.
    const std::string vertex = "#version 300 es\nin highp vec2 _glesVertex;\n"
                               "void main() { gl_Position = vec4(_glesVertex, 0.0, 1.0); }\n";
    const std::string fragment = std::string("#version 300 es\n") + kFragment;
    raw.program = gGL.glCreateProgram();
    gGL.glAttachShader(raw.program, Compile(GL_VERTEX_SHADER, vertex));
    gGL.glAttachShader(raw.program, Compile(GL_FRAGMENT_SHADER, fragment));
    // An attribute location takes effect at linking, so it is bound first; 0 is the index the
    // vertex array sets up below. The sampler keeps its initial value 0, which matches the texture
    // unit RawFrame makes active.
    gGL.glBindAttribLocation(raw.program, 0, "_glesVertex");
    gGL.glLinkProgram(raw.program);
    gGL.glGenTextures(2, raw.textures);
    gGL.glGenFramebuffers(2, raw.framebuffers);
    for (int i = 0; i < 2; ++i)
    {
        gGL.glBindTexture(GL_TEXTURE_2D, raw.textures[i]);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with the single level made here the
        // texture would be incomplete and could not be read properly.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffers[i]);
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, raw.textures[i], 0);
    }
    // The corners (-1,-1), (3,-1) and (-1,3) put the long edge through (1,1), so the triangle
    // covers the whole clip square and clipping removes the rest.
    const float triangle[] = {-1, -1, 3, -1, -1, 3};
    gGL.glGenVertexArrays(1, &raw.vao);
    gGL.glBindVertexArray(raw.vao);
    gGL.glGenBuffers(1, &raw.buffer);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, raw.buffer);
    gGL.glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    gGL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gGL.glEnableVertexAttribArray(0);
    // Unbound so that later attribute calls cannot change this vertex array.
    gGL.glBindVertexArray(0);
    return raw;
}

void RawFrame(const Raw& raw)
{
    const GLuint screen = GetMainFramebufferName();
    const GLenum color = GL_COLOR_ATTACHMENT0;
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffers[0]);
    gGL.glViewport(0, 0, kWidth, kHeight);
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_BLEND);
    gGL.glClearColor(0.2f, 0.4f, 0.8f, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glUseProgram(raw.program);
    gGL.glBindVertexArray(raw.vao);
    gGL.glActiveTexture(GL_TEXTURE0);
    // Pass 0 goes from texture 0 to 1, pass 1 from 1 to 0 and pass 2 from 0 to the screen. No pass
    // reads the texture it draws into, which OpenGL leaves undefined.
    const GLuint sources[3] = {raw.textures[0], raw.textures[1], raw.textures[0]};
    const GLuint targets[3] = {raw.framebuffers[1], raw.framebuffers[0], screen};
    for (int pass = 0; pass < 3; ++pass)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, targets[pass]);
        // A texture about to be overwritten whole need not keep what it held; the screen keeps it.
        if (targets[pass] != screen)
            gGL.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &color);
        gGL.glBindTexture(GL_TEXTURE_2D, sources[pass]);
        gGL.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    gGL.glBindVertexArray(0);
    gGL.glFinish();
}

void BM_ThreeRawFullScreenPasses(benchmark::State& state)
{
    Engine& engine = GetEngine();
    if (!engine.ready)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    // Kept in a static because the library may call this function several times while it settles
    // the iteration count.
    static Raw raw = MakeRaw();
    EngineFrame();
    const std::vector<unsigned char> picture = ReadScreen();
    RawFrame(raw);
    // The comparison is exact, alpha included, so a time is reported only for passes that give the
    // engine's picture.
    if (ReadScreen() != picture)
    {
        state.SkipWithError("the raw passes' picture differs from the engine's");
        return;
    }
    for (auto _ : state)
        RawFrame(raw);
    // The raw passes changed program, textures and framebuffer behind the device's back; this
    // makes it set its state afresh for whatever runs next.
    GetGfxDevice().InvalidateState();
}
} // namespace

BENCHMARK(BM_ThreeImageFiltersThroughTheCamera)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeRawFullScreenPasses)->Unit(benchmark::kMillisecond);
