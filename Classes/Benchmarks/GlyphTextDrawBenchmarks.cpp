// A canvas text of 1,000 glyph quads in the built font, drawn each frame into a 256 x 128 target on
// llvmpipe, against a raw OpenGL ES program compiled from the kit's own shader drawing the same quads
// from one buffer on the same context. Both wait for the drawing to finish.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;

// The text repeats "abcd " 250 times, which makes 1,000 visible glyphs. Their 4,000 vertices stay
// within the reach of 16-bit indices.
constexpr int kGlyphDrawWidth = 256, kGlyphDrawHeight = 128, kGlyphDrawQuads = 1000;

// Static storage: the collector sees it.
GlyphKit::GlyphTextUI* g_glyphDrawText = nullptr;

// The fixture both benchmarks share: engine, device, render target, canvas text, and the raw GL
// program with its buffers. Both draw the same vertices on the same context, so their times can be
// compared.
struct GlyphDrawScene
{
    bool ready = false;
    std::string error;
    std::unique_ptr<TemporaryFolder> folder;
    GfxDeviceGLES30* device = nullptr;
    RenderTexture* target = nullptr;
    GLuint program = 0, vertexArray = 0, vertexBuffer = 0, indexBuffer = 0, atlas = 0;
    // Kept for the process: the font's behaviour names its script and its material names its shader by
    // id only, and the class manager is held by id alone, which the leak checker cannot follow once the
    // engine's id map is gone at exit.
    ScriptAsset* fontScript = nullptr;
    Shader* fontShader = nullptr;
    ScriptClassManager* classManager = nullptr;

    static GlyphDrawScene& Get()
    {
        static GlyphDrawScene s_scene;
        // Set before Build runs, so a failed build is not tried again; the second benchmark finds
        // the same error and skips too.
        static bool built = false;
        if (!built)
        {
            built = true;
            s_scene.Build();
        }
        return s_scene;
    }

    // Returns false so that a build step can record its reason and leave in one statement.
    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    void Build() { ready = BuildAll(); }

    // The order matters: the device must exist before the target, the font before the text, and
    // the text's vertices before the raw program, which copies them.
    bool BuildAll()
    {
        StartPlayerEngineOnce();
        // The player's graphics start-up builds the message tables; this engine starts without graphics,
        // and a canvas must hear that its transform moved.
        GameObject::InitializeMessageHandlers();
        folder = std::make_unique<TemporaryFolder>();
        // The builder runs as a child process and writes the sample data, from which the font and
        // its atlas are loaded below.
        const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder->Path("Data"));
        if (built.exitCode != 0)
            return Fail("the data builder failed");
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        device = EnsureGLES30Device();
        if (device == nullptr)
            return Fail("no headless OpenGL ES 3 context");
        SetGfxDevice(device);
        device->InvalidateState();
        auto* manager = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        classManager = manager;
        manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        manager->GetAssemblyNames().push_back(EngineString(GlyphKit::kImageName));
        {
            // The inner braces end the log capture right after the manager's awake, so later
            // messages are not captured.
            LogCapture quiet;
            manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        const std::string path = folder->Path("Data/sharedassets0.assets");
        // Goes from file path and local id to an instance id, and through PPtr to the object.
        auto load = [&](int32_t localID) {
            return static_cast<Object*>(PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)));
        };
        // dynamic_cast gives null both for an object that did not load and for one of another
        // type, so the single check below covers both.
        auto* fontBehaviour = dynamic_cast<::ScriptBehaviour*>(load(GlyphKit::kDefaultFontLocalID));
        auto* atlasTexture = dynamic_cast<Texture2D*>(load(GlyphKit::kDefaultFontAtlasLocalID));
        if (fontBehaviour == nullptr || atlasTexture == nullptr)
            return Fail("the built font did not load");
        // This cast is unchecked: it relies on the behaviour stored under the default font's id
        // having a GlyphTextFont as its instance.
        auto* font = static_cast<GlyphKit::GlyphTextFont*>(fontBehaviour->GetInstance());
        fontScript = fontBehaviour->GetScript();
        if (auto* material = dynamic_cast<::Material*>(ScriptingObjectToObject(font->material)))
            fontShader = material->GetShader();

        target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemTexture, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(target);
        target->SetWidth(kGlyphDrawWidth);
        target->SetHeight(kGlyphDrawHeight);
        target->SetDepthFormat(2);
        target->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        // The target stays active from here on, so the overlay render at the end of the build
        // draws into it.
        if (!target->Create() || !RenderTexture::SetActive(target))
            return Fail("no render target");
        device->SetViewport(0, 0, kGlyphDrawWidth, kGlyphDrawHeight);
        device->DisableScissor();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kGlyphDrawWidth, kGlyphDrawHeight));
        // Overlay canvases take the screen's size.
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetScreenManagerPtr()->SetWidthHeight(kGlyphDrawWidth, kGlyphDrawHeight);

        // An overlay canvas over the target with the text in a 250-pixel rectangle at its centre.
        ZE::GameObject* root = ZE::GameObject::New("canvas");
        root->AddComponent<ZE::RectTransform>();
        auto* canvas = dynamic_cast<Canvas*>(ScriptingObjectToObject(root->AddComponent<ZE::Canvas>()));
        if (canvas == nullptr)
            return Fail("no canvas");
        canvas->SetRenderMode(Canvas::kScreenSpaceOverlay);
        // The canvas gets its rectangle from the size set above before any text is placed under
        // it.
        canvas->UpdateCanvasRectTransform(true);
        ZE::GameObject* element = ZE::GameObject::New("text");
        // The element stays inactive while its components are added and filled in, so the text
        // first becomes active with its font, size, wrapping and string already set.
        element->SetActive(false);
        auto* rect = element->AddComponent<ZE::RectTransform>();
        rect->SetParent(root->get_transform(), false);
        // With both anchors on the same point, the size delta is the rectangle's size itself: 250
        // x 120, which fits inside the 256 x 128 target.
        rect->set_anchorMin(ZE::Vector2(0.5f, 0.5f));
        rect->set_anchorMax(ZE::Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(ZE::Vector2(250, 120));
        element->AddComponent<ZE::CanvasRenderer>();
        g_glyphDrawText = element->AddComponent<GlyphKit::GlyphTextUI>();
        g_glyphDrawText->m_fontAsset = font;
        g_glyphDrawText->m_fontSize = 8;
        g_glyphDrawText->m_enableWordWrapping = true;
        std::string text;
        // 1,000 / 4 = 250 repeats. The space gives word wrapping a place to break and is not
        // counted as a quad.
        for (int i = 0; i < kGlyphDrawQuads / 4; ++i)
            text += "abcd ";
        g_glyphDrawText->m_text = Script::NewString(text.c_str());
        element->SetActive(true);
        GetCanvasManager().UpdateCanvasRectTransforms();
        // Makes the text build its mesh and hand it over; the vertex count checked below is only
        // meaningful after this call.
        ZE::Canvas::SendWillRenderCanvases();
        GlyphKit::GlyphTextCore* core = g_glyphDrawText->Core();
        // Exactly 4,000 vertices are required, because the raw buffer copies that many from the
        // text's array and both benchmarks report 1,000 quads per frame.
        if (core == nullptr || core->m_handedVertexCount != 4 * kGlyphDrawQuads)
            return Fail("the text did not hand over 1,000 quads");
        // One overlay render happens before any timing, so first-use work on this path stays out
        // of the measured loop.
        GetCanvasManager().RenderOverlays();
        return BuildRawProgram(*atlasTexture, *core);
    }

    // Returns 0 on a compile error, a value OpenGL never gives to a real shader.
    static GLuint Compile(GLenum kind, const std::string& source)
    {
        GLuint shader = gGL.glCreateShader(kind);
        const char* text = source.c_str();
        gGL.glShaderSource(shader, 1, &text, nullptr);
        gGL.glCompileShader(shader);
        GLint ok = 0;
        gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok ? shader : 0;
    }

    // The kit's program from its shader file: the one GLSL text, once as vertex and once as fragment.
    bool BuildRawProgram(Texture2D& atlasTexture, const GlyphKit::GlyphTextCore&)
    {
        std::ifstream file(std::string(ZANTH_GLYPHKIT_SHADERS_DIR) + "/GlyphKit-DistanceField.shader");
        std::stringstream buffer;
        buffer << file.rdbuf();
        const std::string all = buffer.str();
        // The program is taken from its version directive up to the next double quote, so the GLSL
        // itself must not contain one. An unreadable file gives an empty text and ends in the
        // failure below.
        const size_t start = all.find("#version 300 es");
        const size_t end = all.find("\"", start);
        if (start == std::string::npos || end == std::string::npos)
            return Fail("the shader file has no program");
        // The version directive is cut off here and put back in front of each define, because GLSL
        // ES requires it to come before everything else in the source.
        const std::string body = all.substr(start + std::strlen("#version 300 es"), end - start - std::strlen("#version 300 es"));
        const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\n#define VERTEX\n" + body);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\n#define FRAGMENT\n" + body);
        if (vs == 0 || fs == 0)
            return Fail("the kit's program does not compile");
        program = gGL.glCreateProgram();
        gGL.glAttachShader(program, vs);
        gGL.glAttachShader(program, fs);
        const char* attributes[] = {"_glesVertex", "_glesColor", "_glesMultiTexCoord0", "_glesMultiTexCoord1"};
        // Locations bound by name take effect only when the program is linked, so this must
        // precede glLinkProgram. The numbers 0 to 3 match the vertex attribute pointers set below.
        for (GLuint i = 0; i < 4; ++i)
            gGL.glBindAttribLocation(program, i, attributes[i]);
        gGL.glLinkProgram(program);
        // Deleting an attached shader only marks it; it lives on until the program lets go of it.
        gGL.glDeleteShader(vs);
        gGL.glDeleteShader(fs);
        GLint linked = 0;
        gGL.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
            return Fail("the kit's program does not link");

        // The same vertices, in the canvas's space, in one buffer.
        const auto* vertices = g_glyphDrawText->m_uiVertexArray->Elements<ZE::UIVertex>();
        std::vector<uint16_t> indices;
        // Each quad becomes two triangles sharing an edge: quad 1 gives 4, 5, 6 and 6, 7, 4. The
        // last quad, 999, reaches index 3,999.
        for (uint16_t q = 0; q < kGlyphDrawQuads; ++q)
            for (uint16_t k : {0, 1, 2, 2, 3, 0})
                indices.push_back(uint16_t(4 * q + k));
        gGL.glGenVertexArrays(1, &vertexArray);
        gGL.glBindVertexArray(vertexArray);
        gGL.glGenBuffers(1, &vertexBuffer);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // glBufferData copies the vertices, so the raw draw no longer depends on the text's array
        // afterwards.
        gGL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ZE::UIVertex) * 4 * kGlyphDrawQuads), vertices, GL_STATIC_DRAW);
        gGL.glGenBuffers(1, &indexBuffer);
        // The index buffer binding is recorded in the bound vertex array, so DrawRaw only has to
        // bind the vertex array.
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        // The buffer keeps the whole interleaved UIVertex; the stride steps over the fields the
        // program does not read.
        const GLsizei stride = sizeof(ZE::UIVertex);
        gGL.glEnableVertexAttribArray(0);
        gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ZE::UIVertex, position)));
        gGL.glEnableVertexAttribArray(1);
        // Normalised, so a colour byte of 255 reaches the shader as 1.0.
        gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ZE::UIVertex, color)));
        gGL.glEnableVertexAttribArray(2);
        gGL.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ZE::UIVertex, uv0)));
        gGL.glEnableVertexAttribArray(3);
        gGL.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ZE::UIVertex, uv1)));
        gGL.glBindVertexArray(0);

        // The atlas as the field's alpha.
        gGL.glGenTextures(1, &atlas);
        gGL.glBindTexture(GL_TEXTURE_2D, atlas);
        // Rows of one-byte texels are tightly packed. With the default alignment of 4, a width
        // that is not a multiple of 4 would make OpenGL skip bytes at each row's end and skew the
        // picture.
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlasTexture.GetWidth(), atlasTexture.GetHeight(), 0, GL_ALPHA,
                         GL_UNSIGNED_BYTE, atlasTexture.GetRawImageData());
        // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this
        // line the texture would be incomplete and sample as black.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The raw calls above changed bindings without going through the device, so whatever state
        // it tracks must be dropped before it draws again.
        device->InvalidateState();
        return true;
    }

    // The raw frame: the canvas's own projection (its centre at the target's), the font material's values.
    void DrawRaw()
    {
        // Every state the draw relies on is set here rather than inherited, since the canvas path
        // may have left other values on the shared context.
        gGL.glViewport(0, 0, kGlyphDrawWidth, kGlyphDrawHeight);
        gGL.glDisable(GL_DEPTH_TEST);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glDisable(GL_STENCIL_TEST);
        gGL.glEnable(GL_BLEND);
        // Blending for premultiplied colour: the source is added as it is and the target is scaled
        // by one minus the source's alpha.
        gGL.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gGL.glUseProgram(program);
        // Maps canvas units, with the origin at the centre, to clip space: x = 128 times 2/256
        // gives 1, the right edge, and y = -64 times 2/128 gives -1, the bottom edge.
        const float sx = 2.0f / kGlyphDrawWidth, sy = 2.0f / kGlyphDrawHeight;
        const float mvp[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        // Looked up by name on each draw, so this cost is part of the raw time. A name the linked
        // program does not use gives -1, and OpenGL ignores the uniform call that follows.
        auto location = [&](const char* name) { return gGL.glGetUniformLocation(program, name); };
        gGL.glUniformMatrix4fv(location("glstate_matrix_mvp"), 1, GL_FALSE, mvp);
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1}, mask[4] = {0, 0, 100000, 100000};
        gGL.glUniform4fv(location("_FaceColor"), 1, white);
        gGL.glUniform4fv(location("_OutlineColor"), 1, black);
        gGL.glUniform4fv(location("_MaskCoord"), 1, mask);
        const float one = 1, spread = GlyphKit::defaultFontSpread;
        gGL.glUniform1fv(location("_ScaleRatio_A"), 1, &one);
        gGL.glUniform1fv(location("_GradientScale"), 1, &spread);
        gGL.glActiveTexture(GL_TEXTURE0);
        gGL.glBindTexture(GL_TEXTURE_2D, atlas);
        gGL.glUniform1i(location("_MainTex"), 0);
        gGL.glBindVertexArray(vertexArray);
        // With an index buffer bound, the null pointer means offset 0 in it: 6,000 indices, 2,000
        // triangles.
        gGL.glDrawElements(GL_TRIANGLES, 6 * kGlyphDrawQuads, GL_UNSIGNED_SHORT, nullptr);
        gGL.glBindVertexArray(0);
    }
};

// Times the engine's path for a text that nobody changes between frames: the canvas callbacks,
// then the overlay render. The target is not cleared, so each frame blends over the last.
void BM_CanvasTextOfAThousandGlyphQuads(benchmark::State& state)
{
    GlyphDrawScene& scene = GlyphDrawScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // Selected again because other code may have run since the scene was built; it sits before the
    // loop and is not timed.
    RenderTexture::SetActive(scene.target);
    for (auto _ : state)
    {
        ZE::Canvas::SendWillRenderCanvases();
        GetCanvasManager().RenderOverlays();
        // Blocks until the drawing is complete, so the time covers rasterising and not just
        // queuing the commands.
        gGL.glFinish();
    }
    // Counts quads rather than frames: 10 iterations report 10,000 items, which makes the rate
    // quads per second.
    state.SetItemsProcessed(state.iterations() * kGlyphDrawQuads);
}
BENCHMARK(BM_CanvasTextOfAThousandGlyphQuads);

// The baseline: the same quads and target with nothing but the GL calls of DrawRaw. Whichever
// benchmark runs first pays for building the scene, before its timed loop starts.
void BM_RawProgramOfTheSameThousandQuads(benchmark::State& state)
{
    GlyphDrawScene& scene = GlyphDrawScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RenderTexture::SetActive(scene.target);
    for (auto _ : state)
    {
        scene.DrawRaw();
        gGL.glFinish();
    }
    // DrawRaw leaves its program, blending and texture bound behind the device's back. Dropping
    // the tracked state once, after the loop, keeps later device draws correct without adding to
    // the measured time.
    scene.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kGlyphDrawQuads);
}
BENCHMARK(BM_RawProgramOfTheSameThousandQuads);
} // namespace
